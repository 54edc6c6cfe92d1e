#pragma once
// The archiver's command families over a real settings object and its archive
// folder, answering into a RecordingReplySink: what the link engine does with
// a complete request, without a port or its event thread. Each request goes
// to the family whose code it carries; a repeat request to the family of the
// last reply.
#include "link/command_context.h"
#include "link/disk_commands.h"
#include "link/label_commands.h"
#include "link/link_commands.h"
#include "link/report_commands.h"
#include "link/report_stream.h"
#include "platform/clock.h"
#include "recording_reply_sink.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

class CommandFamilies {
  public:
    using Bytes = RecordingReplySink::Bytes;

    // `clock` is what command 1 reports (default: the PC's); `onError` gets
    // the errors that no reply carries.
    explicit CommandFamilies(
        TQor_Params& aParams, std::function<void(const std::string&)> onError = {},
        std::function<LocalDateTime()> clock = [] { return LocalNow(); })
        : Sink(std::move(onError)), Reports(aParams), Context{aParams, Reports, Sink},
          Link(Sink, std::move(clock)), Report(Context), Disk(Context, Report.ReportKeyJob()),
          Label(Context) {}

    // As the archiver ends: running jobs are asked to stop, then waited for.
    ~CommandFamilies() {
        for (TCommandFamily* family : All())
            family->AskJobsToStop();
        for (TCommandFamily* family : All())
            family->WaitForJobs(std::chrono::milliseconds::max());
    }
    CommandFamilies(const CommandFamilies&) = delete;
    CommandFamilies& operator=(const CommandFamilies&) = delete;

    // Hands one whole request frame to its family; returns the replies sent.
    std::vector<Bytes> Exchange(const Bytes& wire) {
        TRxBuffer received; // as the engine hands a frame over: the rest of the record reset
        ResetBuffer(received);
        std::memcpy(received.Frame.Bytes(), wire.data(), std::min(wire.size(), kFrameSize));
        TLinkFrame reply{};
        Sink.TakeWrites();
        if (FrameCmd(received.Frame) == kRepeatRequest) {
            for (TCommandFamily* family : All())
                if (family->Repeat(Sink.LastReply(), reply)) break;
        } else {
            for (TCommandFamily* family : All())
                if (family->Handle(received.Frame, reply)) break;
        }
        return Sink.TakeWrites();
    }

    // Waits for every job the families started; false when one still runs after `timeout`.
    bool WaitForJobs(std::chrono::milliseconds timeout) {
        for (TCommandFamily* family : All())
            if (!family->WaitForJobs(timeout)) return false;
        return true;
    }
    bool ReportStreamOpen() const { return Reports.IsOpen(); }

    RecordingReplySink Sink;
    TReportStream Reports;
    TCommandContext Context;
    TLinkCommands Link;
    TReportCommands Report;
    TDiskCommands Disk;
    TLabelCommands Label;

  private:
    std::array<TCommandFamily*, 4> All() { return {&Link, &Disk, &Report, &Label}; }
};

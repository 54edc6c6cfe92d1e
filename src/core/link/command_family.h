#pragma once
// A family of commands of the printer link (link, disk, report, label): the
// handlers of its request codes, the polls of the jobs they start, the job
// records and their slots. The link engine hands each complete request to the
// families in turn until one takes it; so can a test, without a port.
//
// A family keeps its commands in one table of TFamilyCommand entries and
// answers Handle and Repeat from it (HandleByTable, RepeatByTable below). To
// add a command: write its handler in its family - `std::uint8_t Name(TLinkFrame&
// request)` when its reply is its status alone, `void Name(TLinkFrame& request,
// TLinkFrame& reply)` when it builds a longer one - and add one entry for it to
// the family's table, naming its poll there when the printer polls a job it starts.
#include "link/handler_status.h"
#include "link/link_frame.h"
#include "link/reply_sink.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

class TCommandFamily {
  public:
    virtual ~TCommandFamily() = default;

    // Handles a complete request (PAna.Frame) whose code is one of this
    // family's; its reply, built in the zero-filled `reply` (POut), goes out
    // through the reply sink. False, and nothing done, for another code.
    virtual bool Handle(TLinkFrame& request, TLinkFrame& reply) = 0;
    // A repeat request while `lastReply` (PLastCmd) is the last reply sent:
    // sends that reply again, or the poll of the job its request started, and
    // returns true; false when this family has nothing to send for it.
    virtual bool Repeat(const TLinkFrame& lastReply, TLinkFrame& reply) = 0;
    // Asks the family's running jobs to stop (the disk key job stops between
    // two reports). Called under the link lock.
    virtual void AskJobsToStop() {}
    // Waits for the family's jobs; false when one still runs after `timeout`
    // (milliseconds::max(): for as long as they run).
    virtual bool WaitForJobs(std::chrono::milliseconds timeout) {
        (void)timeout;
        return true;
    }
};

// One entry of a family's command table: a request code and what handles it.
template <class Family> struct TFamilyCommand {
    std::uint16_t Code;
    // A handler answered with the status it returns, alone (7 bytes); what it
    // raises becomes that status too (handler_status.h)...
    std::uint8_t (Family::*Answer)(TLinkFrame& request) = nullptr;
    // ...or one that builds and sends its own reply.
    void (Family::*Handle)(TLinkFrame& request, TLinkFrame& reply) = nullptr;
    // What a repeat request after this command's reply gets: its job's state,
    // rebuilt in `reply` (Poll returns the wire length, 0 for nothing), or the
    // reply sent again as it stands (RepeatSize bytes).
    std::size_t (Family::*Poll)(TLinkFrame& reply) = nullptr;
    std::size_t RepeatSize = 0;
    bool CarriesData = false; // the link state rises to 2 after the reply
};

template <class Family, std::size_t N>
bool HandleByTable(Family& family, const TFamilyCommand<Family> (&table)[N], TReplySink& sink,
                   TLinkFrame& request, TLinkFrame& reply) {
    const std::uint16_t code = FrameCmd(request);
    for (const TFamilyCommand<Family>& command : table) {
        if (command.Code != code) continue;
        if (command.Answer)
            sink.AnswerStatus(reply, code, RunHandlerWork([&] { return (family.*command.Answer)(request); }));
        else
            (family.*command.Handle)(request, reply);
        if (command.CarriesData) sink.RaiseState(2);
        return true;
    }
    return false;
}

template <class Family, std::size_t N>
bool RepeatByTable(Family& family, const TFamilyCommand<Family> (&table)[N], TReplySink& sink,
                   const TLinkFrame& lastReply, TLinkFrame& reply) {
    const std::uint16_t last = FrameCmd(lastReply);
    if (!(last & kReplyBit)) return false;
    const auto code = static_cast<std::uint16_t>(last & ~kReplyBit);
    for (const TFamilyCommand<Family>& command : table) {
        if (command.Code != code) continue;
        if (command.RepeatSize > 0) {
            sink.SendWithoutRecord(lastReply, command.RepeatSize);
            return true;
        }
        if (command.Poll) {
            if (const std::size_t length = (family.*command.Poll)(reply); length > 0) {
                sink.SendWithoutRecord(reply, length);
                return true;
            }
        }
        return false;
    }
    return false;
}

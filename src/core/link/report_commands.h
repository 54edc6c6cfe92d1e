#pragma once
// The report commands: open a report file (3), append a block (4), close it
// and start the report key job (5), keep or discard it (6), and verify a
// stored file against its key file (7). They own the records and slots of the
// report key job (3) and the file verification job (4).
//
// One report is current at a time: named in the settings (fCurrentReportFile,
// fReportSendMode) and held open as the report stream.
#include "archive/key_records.h"
#include "link/command_context.h"
#include "link/command_family.h"
#include "link/job_slot.h"

#include <cstdint>

class TReportCommands final : public TCommandFamily {
  public:
    explicit TReportCommands(const TCommandContext& aContext);

    bool Handle(TLinkFrame& request, TLinkFrame& reply) override;
    bool Repeat(const TLinkFrame& lastReply, TLinkFrame& reply) override;
    void AskJobsToStop() override;
    bool WaitForJobs(std::chrono::milliseconds timeout) override;

    // The slot of the report key job, which renames the current report: the
    // disk commands wait for it before they choose another.
    TJobSlot& ReportKeyJob() { return fRKThr; }

    std::uint8_t OpenReport(TLinkFrame& request);             // 3
    std::uint8_t WriteReportPart(TLinkFrame& request);        // 4
    void CloseReport(TLinkFrame& request, TLinkFrame& reply); // 5
    std::uint8_t ConfirmReport(TLinkFrame& request);          // 6
    std::uint8_t CheckFileKey(TLinkFrame& request);           // 7
    std::size_t PollReportKey(TLinkFrame& reply);             // after 5
    std::size_t PollFileKey(TLinkFrame& reply);               // after 7

  private:
    static const TFamilyCommand<TReportCommands> kCommands[5];

    std::uint8_t CheckCloseReport(TLinkFrame& request);

    TQor_Params& fParams;
    TReportStream& fReports;
    TReplySink& fSink;

    TthrReportSHA1Params fRKParams; // report key
    TthrFileSHA1Params fFKParams;   // file verification
    TJobSlot fRKThr, fFKThr;        // the last job started on each
};

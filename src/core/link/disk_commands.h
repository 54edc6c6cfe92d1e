#pragma once
// The disk commands: open or wipe a disk (2), start the disk key job (23), arm
// its poll (9), write the disk key file (25), keep or discard it (10). They
// own the records and slots of the disk wipe job (1) and the disk key job (5).
//
// The family also runs the archiver's creation steps for the current position
// (a current disk or report outside the archive folder in effect is set aside,
// what a cut card copy or report move left is cleared or finished) and reopens
// the part file a previous run left open (OpenPartFile of the report stream).
#include "archive/key_records.h"
#include "link/command_context.h"
#include "link/command_family.h"
#include "link/job_slot.h"

#include <cstdint>
#include <string>

class TDiskCommands final : public TCommandFamily {
  public:
    // `aReportKeyJob` is the slot of the report key job (the report commands'):
    // command 23 waits for it, as that job renames the current report.
    TDiskCommands(const TCommandContext& aContext, TJobSlot& aReportKeyJob);

    bool Handle(TLinkFrame& request, TLinkFrame& reply) override;
    bool Repeat(const TLinkFrame& lastReply, TLinkFrame& reply) override;
    void AskJobsToStop() override;
    bool WaitForJobs(std::chrono::milliseconds timeout) override;

    std::uint8_t OpenDisk(TLinkFrame& request);                    // 2
    std::uint8_t GetDiskKey(TLinkFrame& request);                  // 9
    std::uint8_t ConfirmDiskKey(TLinkFrame& request);              // 10
    std::uint8_t StartDiskKey(TLinkFrame& request);                // 23
    void WriteDiskKeyFile(TLinkFrame& request, TLinkFrame& reply); // 25
    std::size_t PollDiskWipe(TLinkFrame& reply);                   // after 2
    std::size_t PollDiskKey(TLinkFrame& reply);                    // after 9

  private:
    static const TFamilyCommand<TDiskCommands> kCommands[5];

    std::uint8_t StoreDiskKeyFile(TLinkFrame& request);
    // Clears (in memory) a current disk or report file outside the archive folder.
    void SetAsideForeignCurrentPosition();

    TQor_Params& fParams;
    TReportStream& fReports;
    TReplySink& fSink;
    TJobSlot& fReportKeyJob;

    // The job records (their Result is read by the polls on the event thread
    // while their jobs write them). The archiver waits for every job before a
    // record goes.
    TthrRemoveDirectoryParams fRDParams; // disk wipe
    TJobSlot fRDThr;
    TJobSlot fDKThr;             // the last disk key job started
    std::string fDiskSkt;        // the last disk key file written
    TthrDiskKeyParams fDKParams; // disk key
};

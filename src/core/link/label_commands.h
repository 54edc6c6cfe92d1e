#pragma once
// The disk label commands: name a label (19), collect its text (20), hand it
// to the disk label job (21), keep or discard the result (18). They own the
// record and slot of the disk label job (2): the label being built lives in
// fDLParams, its name as the printer sent it and the text collected so far,
// in memory only.
#include "archive/key_records.h"
#include "link/command_context.h"
#include "link/command_family.h"
#include "link/job_slot.h"

#include <cstdint>
#include <string>

class TLabelCommands final : public TCommandFamily {
  public:
    explicit TLabelCommands(const TCommandContext& aContext);

    bool Handle(TLinkFrame& request, TLinkFrame& reply) override;
    bool Repeat(const TLinkFrame& lastReply, TLinkFrame& reply) override;
    void AskJobsToStop() override;
    bool WaitForJobs(std::chrono::milliseconds timeout) override;

    std::uint8_t ConfirmDiskLabel(TLinkFrame& request);   // 18
    std::uint8_t OpenDiskLabel(TLinkFrame& request);      // 19
    std::uint8_t WriteDiskLabelPart(TLinkFrame& request); // 20
    std::uint8_t CloseDiskLabel(TLinkFrame& request);     // 21
    std::size_t PollDiskLabel(TLinkFrame& reply);         // after 21

  private:
    static const TFamilyCommand<TLabelCommands> kCommands[4];

    // The label checks shared by 19 and 21 (name, printer number, disk).
    bool LabelChecksPass(const std::string& labelName, const std::string& cashRegister, std::uint16_t disk);

    TQor_Params& fParams;
    TReplySink& fSink;

    TthrDiskLabelParams fDLParams; // disk label; also the open label's name and text
    TJobSlot fDLThr;               // the last disk label job started
};

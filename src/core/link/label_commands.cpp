// The disk label commands - name a label (19), collect its text (20), hand it
// to the disk label job (21), keep or discard the result (18).
#include "link/label_commands.h"

#include "archive/TThreadFunc.h"
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "common/text.h"
#include "link/command_layout.h"
#include "link/handler_status.h"
#include "settings/TQor_Params_class.h"

#include <cstring>
#include <mutex>

// Only 18 sets a RepeatSize, only 20 is marked as carrying data, and only 21 has a Poll
// (PollDiskLabel), which follows its Working reply.
const TFamilyCommand<TLabelCommands> TLabelCommands::kCommands[4] = {
    {.Code = Cmd::ConfirmDiskLabel,
     .Answer = &TLabelCommands::ConfirmDiskLabel,
     .RepeatSize = kStatusReplySize},
    {.Code = Cmd::OpenDiskLabel, .Answer = &TLabelCommands::OpenDiskLabel},
    {.Code = Cmd::WriteDiskLabelPart, .Answer = &TLabelCommands::WriteDiskLabelPart, .CarriesData = true},
    {.Code = Cmd::CloseDiskLabel,
     .Answer = &TLabelCommands::CloseDiskLabel,
     .Poll = &TLabelCommands::PollDiskLabel},
};

// Starts with an empty name, so 20 refuses and 18 fails until 19 opens a label.
TLabelCommands::TLabelCommands(const TCommandContext& aContext)
    : fParams(aContext.Params), fSink(aContext.Sink) {
    // No label yet, and no job on its record.
    PublishResult(fDLParams, kResultNoJob);
    fDLParams.FileName.clear();
    fDLParams.Text.clear();
    fDLParams.EncodedKey.fill(0);
}

bool TLabelCommands::Handle(TLinkFrame& request, TLinkFrame& reply) {
    return HandleByTable(*this, kCommands, fSink, request, reply);
}

bool TLabelCommands::Repeat(const TLinkFrame& lastReply, TLinkFrame& reply) {
    return RepeatByTable(*this, kCommands, fSink, lastReply, reply);
}

void TLabelCommands::AskJobsToStop() {
    fDLThr.Terminate();
}

bool TLabelCommands::WaitForJobs(std::chrono::milliseconds timeout) {
    return WaitForSlots({&fDLThr}, timeout);
}

// Refuses a bad label name, or a printer number that is under 4 characters or invalid once
// upper-cased into link form; the label must then name the current printer (compared upper-cased,
// in UTF-8) and the current disk.
bool TLabelCommands::LabelChecksPass(const std::string& labelName, const std::string& cashRegister,
                                     std::uint16_t disk) {
    if (!IsValidLabelName(labelName)) return false;
    if (cashRegister.size() < 4) return false;
    const std::string upper = PrinterInLinkForm(AsciiUpper(cashRegister));
    if (!IsValidCashRegister(upper)) return false;
    // The current printer and disk are shared settings, so they are read under SettingsLock.
    std::lock_guard lk(fParams.SettingsLock);
    return AnsiToUtf8(upper) == AsciiUpper(fParams.fCurrentCashRegister) &&
           disk == fParams.fCurrentDiskNumber;
}

// ---------------------------------------------------------------- 19

std::uint8_t TLabelCommands::OpenDiskLabel(TLinkFrame& request) {
    // The checksum is tested first, so a corrupt frame gets BadChecksum rather than Refused, even
    // when it is also short.
    if (!VerifyChecksum(request)) return Status::BadChecksum;
    // Fields the request does not carry are not there to pass the checks.
    if (FrameLen(request) < RequestLen::OpenDiskLabel) return Status::Refused;
    DecodeData(request);
    TFieldReader in(request);
    const std::string cashRegister = in.CashRegister();
    const std::uint16_t disk = in.U16();
    const std::string name = in.LabelName();
    if (!LabelChecksPass(name, cashRegister, disk)) return Status::Refused;

    // A new label: the earlier name and text go (once the label job that may
    // still read them has ended).
    fDLThr.Await();
    // Opening again, even under the same name, drops any text already collected.
    fDLParams.FileName = name;
    fDLParams.Text.clear();
    return Status::Done;
}

// ---------------------------------------------------------------- 20

std::uint8_t TLabelCommands::WriteDiskLabelPart(TLinkFrame& request) {
    // The open-label test comes before the checksum, so with no label open a part is Refused
    // whatever its checksum.
    if (fDLParams.FileName.empty()) return Status::Refused;
    if (!VerifyChecksum(request)) return Status::BadChecksum;
    DecodeData(request);
    const std::size_t block = TextBlockLength(request);
    if (block == 0) return Status::Refused;
    fDLThr.Await();
    // Parts are converted to UTF-8 and appended in arrival order; the wait above keeps a running
    // job from reading Text while it grows.
    fDLParams.Text += AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(request.Data), block));
    return Status::Done;
}

// ---------------------------------------------------------------- 21

// The printer polls the disk label job after this reply (PollDiskLabel).
std::uint8_t TLabelCommands::CloseDiskLabel(TLinkFrame& request) {
    if (!VerifyChecksum(request)) return Status::BadChecksum;
    if (FrameLen(request) < RequestLen::CloseDiskLabel) return Status::Refused;
    DecodeData(request);
    TFieldReader in(request);
    const auto printerKey = in.PrinterKey();
    const std::string cashRegister = in.CashRegister();
    const std::uint16_t disk = in.U16();
    const std::string name = in.LabelName();
    if (!LabelChecksPass(name, cashRegister, disk)) return Status::Refused;
    // The name must match the one 19 opened exactly; LabelChecksPass alone would accept any other
    // valid name.
    if (name != fDLParams.FileName) return Status::Refused; // letter case included

    // The previous job may still read EncodedKey, so it must end before the key is replaced; Start
    // then finds the slot already empty.
    fDLThr.Await();
    fDLParams.EncodedKey = printerKey;
    fDLThr.Start(fDLParams, fParams);
    return Status::Working;
}

// ---------------------------------------------------------------- 18

std::uint8_t TLabelCommands::ConfirmDiskLabel(TLinkFrame& request) {
    // A choice other than Done (keep) or Failed (discard) fails, as does a confirm with no open
    // label.
    const std::uint8_t choice = TFieldReader(request).U8();
    if (fDLParams.FileName.empty()) return Status::Failed;
    if (choice != Status::Done && choice != Status::Failed) return Status::Failed;
    // Discarding waits for a label job still writing the files; keeping while it
    // runs finds them not yet written.
    if (choice == Status::Failed)
        fDLThr.Await();
    else if (fDLThr.Running())
        return Status::Failed;

    // Both folders are copied under the lock, so the file checks below run without holding it.
    std::string diskDir, archiveDir;
    {
        std::lock_guard lk(fParams.SettingsLock);
        diskDir = fParams.fCurrentDiskDir;
        archiveDir = fParams.FArchiveDir;
    }
    // With no current disk there is no folder to look in, and the label stays open.
    if (diskDir.empty()) return Status::Failed;
    const std::string label = diskDir + LabelFileName(fDLParams.FileName);
    const std::string key = diskDir + LabelKeyFileName(fDLParams.FileName);
    const bool haveLabel = FileExistsCI(label);
    const bool haveKey = FileExistsCI(key);

    // Keeping needs both the label and its key file; discarding needs at least one and deletes
    // each one present, resolved below the archive folder.
    if (choice == Status::Done) {
        if (!haveLabel || !haveKey) return Status::Failed;
    } else {
        if (!haveLabel && !haveKey) return Status::Failed;
        if (haveLabel) DeleteFileCI(ResolveBelowArchive(archiveDir, label));
        if (haveKey) DeleteFileCI(ResolveBelowArchive(archiveDir, key));
    }
    // Clearing the name closes the label: a further 20 is Refused and 18 Failed until 19 opens
    // another.
    fDLParams.FileName.clear();
    fDLParams.Text.clear();
    return Status::Done;
}

// ---------------------------------------------------------------- poll

// After command 21: the label's printer key and digest once it is written.
std::size_t TLabelCommands::PollDiskLabel(TLinkFrame& reply) {
    // A running job gives Working and any other unfinished result gives Failed, each in a
    // status-only reply.
    const std::int32_t result = LoadResult(fDLParams);
    if (result != kResultDone) {
        PrepareReply(reply, Cmd::CloseDiskLabel, result == kResultRunning ? Status::Working : Status::Failed);
        return kStatusReplySize;
    }
    // Once done, the reply carries the record's EncodedKey, then sha1Key written as a
    // kDigestField-sized field.
    PrepareReply(reply, Cmd::CloseDiskLabel, Status::Done);
    TFieldWriter out(reply);
    out.Bytes(fDLParams.EncodedKey);
    out.Bytes(fDLParams.sha1Key, kDigestField);
    return FinishLongReply(reply, ReplyLen::Key);
}

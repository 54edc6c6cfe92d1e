// TQor_Arhiver: the disk label commands - name a label (19), collect its text
// (20), hand it to the disk label job (21), keep or discard the result (18).
// The label being built lives in fDLParams: its name as the printer sent it
// and the text collected so far, in memory only.
#include "link/TQor_Arhiver_class.h"

#include "archive/TThreadFunc.h"
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "common/text.h"
#include "link/command_layout.h"
#include "link/handler_status.h"
#include "settings/TQor_Params_class.h"

#include <cstring>
#include <mutex>

bool TQor_Arhiver::LabelChecksPass(const std::string& labelName, const std::string& cashRegister,
                                   std::uint16_t disk) {
    if (!IsValidLabelName(labelName)) return false;
    if (cashRegister.size() < 4) return false;
    const std::string upper = PrinterInLinkForm(AsciiUpper(cashRegister));
    if (!IsValidCashRegister(upper)) return false;
    std::lock_guard lk(fParams.SettingsLock);
    return AnsiToUtf8(upper) == AsciiUpper(fParams.fCurrentCashRegister) &&
           disk == fParams.fCurrentDiskNumber;
}

// ---------------------------------------------------------------- 19

std::uint8_t TQor_Arhiver::OpenDiskLabel(TLinkFrame& request) {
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
    AwaitJob(fDLThr);
    fDLParams.FileName = name;
    fDLParams.Text.clear();
    return Status::Done;
}

// ---------------------------------------------------------------- 20

std::uint8_t TQor_Arhiver::WriteDiskLabelPart(TLinkFrame& request) {
    if (fDLParams.FileName.empty()) return Status::Refused;
    if (!VerifyChecksum(request)) return Status::BadChecksum;
    DecodeData(request);
    const std::size_t block = TextBlockLength(request);
    if (block == 0) return Status::Refused;
    AwaitJob(fDLThr);
    fDLParams.Text += AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(request.Data), block));
    return Status::Done;
}

// ---------------------------------------------------------------- 21

// The printer polls the disk label job after this reply (PollDiskLabel).
std::uint8_t TQor_Arhiver::CloseDiskLabel(TLinkFrame& request) {
    if (!VerifyChecksum(request)) return Status::BadChecksum;
    if (FrameLen(request) < RequestLen::CloseDiskLabel) return Status::Refused;
    DecodeData(request);
    TFieldReader in(request);
    const auto printerKey = in.PrinterKey();
    const std::string cashRegister = in.CashRegister();
    const std::uint16_t disk = in.U16();
    const std::string name = in.LabelName();
    if (!LabelChecksPass(name, cashRegister, disk)) return Status::Refused;
    if (name != fDLParams.FileName) return Status::Refused; // letter case included

    AwaitJob(fDLThr);
    fDLParams.EncodedKey = printerKey;
    StartJob(fDLThr, fDLParams);
    return Status::Working;
}

// ---------------------------------------------------------------- 18

std::uint8_t TQor_Arhiver::ConfirmDiskLabel(TLinkFrame& request) {
    const std::uint8_t choice = TFieldReader(request).U8();
    if (fDLParams.FileName.empty()) return Status::Failed;
    if (choice != Status::Done && choice != Status::Failed) return Status::Failed;
    // Discarding waits for a label job still writing the files; keeping while it
    // runs finds them not yet written.
    if (choice == Status::Failed)
        AwaitJob(fDLThr);
    else if (JobRunning(fDLThr))
        return Status::Failed;

    std::string diskDir, archiveDir;
    {
        std::lock_guard lk(fParams.SettingsLock);
        diskDir = fParams.fCurrentDiskDir;
        archiveDir = fParams.FArchiveDir;
    }
    if (diskDir.empty()) return Status::Failed;
    const std::string label = diskDir + LabelFileName(fDLParams.FileName);
    const std::string key = diskDir + LabelKeyFileName(fDLParams.FileName);
    const bool haveLabel = FileExistsCI(label);
    const bool haveKey = FileExistsCI(key);

    if (choice == Status::Done) {
        if (!haveLabel || !haveKey) return Status::Failed;
    } else {
        if (!haveLabel && !haveKey) return Status::Failed;
        if (haveLabel) DeleteFileCI(ResolveBelowArchive(archiveDir, label));
        if (haveKey) DeleteFileCI(ResolveBelowArchive(archiveDir, key));
    }
    fDLParams.FileName.clear();
    fDLParams.Text.clear();
    return Status::Done;
}

// ---------------------------------------------------------------- poll

// After command 21: the label's printer key and digest once it is written.
std::size_t TQor_Arhiver::PollDiskLabel(TLinkFrame& reply) {
    const std::int32_t result = LoadResult(fDLParams);
    if (result != kResultDone) {
        PrepareReply(reply, Cmd::CloseDiskLabel, result == kResultRunning ? Status::Working : Status::Failed);
        return kStatusReplySize;
    }
    PrepareReply(reply, Cmd::CloseDiskLabel, Status::Done);
    TFieldWriter out(reply);
    out.Bytes(fDLParams.EncodedKey);
    out.Bytes(fDLParams.sha1Key, kDigestField);
    return FinishLongReply(reply, ReplyLen::Key);
}

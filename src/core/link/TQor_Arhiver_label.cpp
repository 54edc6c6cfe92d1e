// TQor_Arhiver: the disk label commands - name a label (19), collect its text
// (20), hand it to the disk label job (21), keep or discard the result (18).
// The label being built lives in fDLParams: its name as the printer sent it
// and the text collected so far, in memory only.
#include "link/TQor_Arhiver_class.h"

#include "archive/TThreadFunc.h"
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "common/le_bytes.h"
#include "common/text.h"
#include "link/handler_status.h"
#include "settings/TQor_Params_class.h"

#include <cstring>
#include <mutex>

namespace {
constexpr std::uint16_t kOpenLabelLen = 32;  // printer number, disk, name
constexpr std::uint16_t kCloseLabelLen = 56; // key, printer number, disk, name

std::size_t BlockLength(const TLinkFrame& request) {
    const std::size_t len = std::min<std::size_t>(FrameLen(request), kFrameDataSize);
    const void* nul = std::memchr(request.Data, 0, len);
    return nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - request.Data) : len;
}
} // namespace

bool TQor_Arhiver::LabelChecksPass(const std::string& labelName, const std::string& cashRegister,
                                   std::uint16_t disk) {
    if (!IsValidLabelName(labelName)) return false;
    if (cashRegister.size() < 4) return false;
    std::string upper = AsciiUpper(cashRegister);
    upper[3] = ' ';
    if (!IsValidCashRegister(upper)) return false;
    std::lock_guard lk(fParams.SettingsLock);
    return AnsiToUtf8(upper) == AsciiUpper(fParams.fCurrentCashRegister) &&
           disk == fParams.fCurrentDiskNumber;
}

// ---------------------------------------------------------------- 19

void TQor_Arhiver::OpenDiskLabel(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 19, Status::Done);
    reply.Data[0] = RunHandlerWork([&] { return OpenDiskLabelWork(request); });
    CompleteReply(7);
}

std::uint8_t TQor_Arhiver::OpenDiskLabelWork(TLinkFrame& request) {
    if (!VerifyChecksum(request)) return Status::BadChecksum;
    // Fields the request does not carry are not there to pass the checks.
    if (FrameLen(request) < kOpenLabelLen) return Status::Refused;
    DecodeData(request);
    const std::string cashRegister = ReadField(request.Data, 13);
    const std::uint16_t disk = GetU16(request.Data + 13);
    const std::string name = ReadField(request.Data + 15, 17);
    if (!LabelChecksPass(name, cashRegister, disk)) return Status::Refused;

    // A new label: the earlier name and text go (once the label job that may
    // still read them has ended).
    AwaitJob(fDLThr);
    fDLParams.FileName = name;
    fDLParams.Text.clear();
    return Status::Done;
}

// ---------------------------------------------------------------- 20

void TQor_Arhiver::WriteDiskLabelPart(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 20, Status::Refused);
    reply.Data[0] = RunHandlerWork([&] { return WriteDiskLabelPartWork(request); });
    CompleteReply(7);
    RaiseState(2);
}

std::uint8_t TQor_Arhiver::WriteDiskLabelPartWork(TLinkFrame& request) {
    if (fDLParams.FileName.empty()) return Status::Refused;
    if (!VerifyChecksum(request)) return Status::BadChecksum;
    DecodeData(request);
    const std::size_t block = BlockLength(request);
    if (block == 0) return Status::Refused;
    AwaitJob(fDLThr);
    fDLParams.Text += AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(request.Data), block));
    return Status::Done;
}

// ---------------------------------------------------------------- 21

void TQor_Arhiver::CloseDiskLabel(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 21, Status::Working);
    reply.Data[0] = RunHandlerWork([&] { return CloseDiskLabelWork(request); });
    CompleteReply(7);
}

std::uint8_t TQor_Arhiver::CloseDiskLabelWork(TLinkFrame& request) {
    if (!VerifyChecksum(request)) return Status::BadChecksum;
    if (FrameLen(request) < kCloseLabelLen) return Status::Refused;
    DecodeData(request);
    const std::string cashRegister = ReadField(request.Data + 24, 13);
    const std::uint16_t disk = GetU16(request.Data + 37);
    const std::string name = ReadField(request.Data + 39, 17);
    if (!LabelChecksPass(name, cashRegister, disk)) return Status::Refused;
    if (name != fDLParams.FileName) return Status::Refused; // letter case included

    AwaitJob(fDLThr);
    std::memcpy(fDLParams.EncodedKey.data(), request.Data, fDLParams.EncodedKey.size());
    StartJob(fDLThr, 2, &fDLParams);
    return Status::Working;
}

// ---------------------------------------------------------------- 18

void TQor_Arhiver::ConfirmDiskLabel(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 18, Status::Failed);
    const std::uint8_t choice = request.Data[0];
    reply.Data[0] = RunHandlerWork([&] { return ConfirmDiskLabelWork(choice); });
    CompleteReply(7);
}

std::uint8_t TQor_Arhiver::ConfirmDiskLabelWork(std::uint8_t choice) {
    if (fDLParams.FileName.empty()) return Status::Failed;
    if (choice != Status::Done && choice != Status::Failed) return Status::Failed;
    // Discarding waits for a label job still writing the files; keeping while it
    // runs finds them not yet written.
    if (choice == Status::Failed)
        AwaitJob(fDLThr);
    else if (JobRunning(fDLThr))
        return Status::Failed;

    std::string diskDir;
    {
        std::lock_guard lk(fParams.SettingsLock);
        diskDir = fParams.fCurrentDiskDir;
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
        if (haveLabel) DeleteFileCI(label);
        if (haveKey) DeleteFileCI(key);
    }
    fDLParams.FileName.clear();
    fDLParams.Text.clear();
    return Status::Done;
}

// TQor_Arhiver: the report commands - open a report file (3), append a block
// (4), close it and start the report key job (5), keep or discard it (6), and
// verify a stored file against its key file (7).
//
// One report is current at a time: named in the settings (fCurrentReportFile,
// fReportSendMode) and held open as the report stream.
#include "link/TQor_Arhiver_class.h"

#include "archive/TThreadFunc.h"
#include "archive/archive_listing.h"
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "common/le_bytes.h"
#include "common/text.h"
#include "link/command_dates.h"
#include "link/handler_status.h"
#include "platform/report_file.h"
#include "settings/TQor_Params_class.h"

#include <cstring>
#include <mutex>

namespace {
constexpr std::uint16_t kMaxDisk = 999;
constexpr std::uint16_t kMaxReport = 2200;
constexpr std::uint16_t kReport9999 = 9999;

// The text block of a request: its data up to the first NUL, at most Len bytes.
std::size_t BlockLength(const TLinkFrame& request) {
    const std::size_t len = std::min<std::size_t>(FrameLen(request), kFrameDataSize);
    const void* nul = std::memchr(request.Data, 0, len);
    return nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - request.Data) : len;
}
} // namespace

// ---------------------------------------------------------------- 3

void TQor_Arhiver::OpenReport(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 3, Status::Refused);
    reply.Data[0] = RunHandlerWork([&] { return OpenReportWork(request); });
    CompleteReply(7);
}

std::uint8_t TQor_Arhiver::OpenReportWork(TLinkFrame& request) {
    // A report key job still running would rename the current report and name
    // it in the settings after this command had chosen a new one.
    AwaitJob(fRKThr);

    std::unique_lock settings(fParams.SettingsLock);
    // First of all, whatever follows: the current report is forgotten (the
    // stream stays as it is until a new file is opened).
    fParams.fCurrentReportFile.clear();
    fParams.fReportSendMode = false;
    fParams.WriteParams(false);

    if (!VerifyChecksum(request, 32)) return Status::BadChecksum;
    DecodeData(request);
    const std::string cashRegister = ReadField(request.Data, 13);
    const std::uint16_t disk = GetU16(request.Data + 13);
    const std::uint16_t report = GetU16(request.Data + 15);
    const TQor_Date date = GetDate(request.Data + 17);
    const std::uint32_t announced = GetU32(request.Data + 21);
    const std::uint8_t mode = request.Data[25];

    const bool root = report == 0;
    if (root) {
        if (!IsValidCashRegister(cashRegister) || !IsSafeCashRegister(cashRegister)) return Status::Refused;
    } else if (!IsValidCashRegister(cashRegister, Utf8ToAnsi(fParams.fCurrentCashRegister))) {
        return Status::Refused;
    }
    if (report > kMaxReport && report != kReport9999) return Status::Refused;
    if (!root && disk != fParams.fCurrentDiskNumber) return Status::Refused;
    if (!IsValidOpenReportDate(date)) return Status::Refused;
    if (mode > 2) return Status::Refused;

    // The folder that holds the file: the archive folder for the root report
    // (created when missing), the current disk folder otherwise (never created).
    const std::string archiveDir = fParams.FArchiveDir;
    const std::string diskDir = fParams.fCurrentDiskDir;
    std::string target = root ? archiveDir : diskDir;
    if (target.empty()) return Status::Failed;
    if (root) ForceDirectories(target);
    if (!FolderExistsCI(target)) return Status::Failed;
    if (GetFreeDiskSpace(target) < static_cast<std::int64_t>(announced)) return Status::NoSpace;

    std::string file;
    if (root)
        file = RootReportPath(archiveDir, cashRegister);
    else if (report == kReport9999)
        file = Report9999Path(diskDir);
    else if (mode == 2)
        file = diskDir + ReportFileName(report);
    else {
        const std::string dated = DatedFolderPath(diskDir, date);
        ForceDirectories(dated);
        file = dated + ReportFileName(report);
    }
    fParams.fCurrentReportFile = file;

    ClosePartFile();
    // A file that a restart reopens (part mode) keeps every acknowledged block on
    // the disk; any other is flushed once, by the report key job.
    fRepStream = std::make_unique<TReportFile>(ResolvePath(file), TReportFile::Mode::CreateEmpty, mode == 2);
    fParams.fReportSendMode = mode == 2;
    fParams.WriteParams(false);
    return Status::Done;
}

// ---------------------------------------------------------------- 4

void TQor_Arhiver::WriteReportPart(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 4, Status::Refused);
    reply.Data[0] = RunHandlerWork([&] { return WriteReportPartWork(request); });
    CompleteReply(7);
    RaiseState(2);
}

std::uint8_t TQor_Arhiver::WriteReportPartWork(TLinkFrame& request) {
    {
        std::lock_guard lk(fParams.SettingsLock);
        if (fParams.fCurrentReportFile.empty()) return Status::Refused;
    }
    if (!VerifyChecksum(request)) return Status::BadChecksum;
    DecodeData(request);
    const std::size_t block = BlockLength(request);
    if (block == 0) return Status::Refused;
    if (!fRepStream) return Status::Failed;
    fRepStream->Append(request.Data, block);
    return Status::Done;
}

// ---------------------------------------------------------------- 5

void TQor_Arhiver::CloseReport(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 5, Status::Refused);
    reply.Data[0] = RunHandlerWork([&] { return CloseReportWork(request); });
    const bool start = reply.Data[0] == Status::Working && fRepStream;
    CompleteReply(7);
    if (!start) return;
    // After the reply: the file is closed and handed to the report key job.
    try {
        ClosePartFile();
        StartJob(fRKThr, 3, &fRKParams);
    } catch (const std::exception& e) {
        // The reply has gone; the poll reports the record's state.
        ReportError(e.what());
    }
}

std::uint8_t TQor_Arhiver::CloseReportWork(TLinkFrame& request) {
    {
        std::lock_guard lk(fParams.SettingsLock);
        if (fParams.fCurrentReportFile.empty()) return Status::Refused;
    }
    if (!VerifyChecksum(request, 56)) return Status::BadChecksum;
    DecodeData(request);
    if (!fRepStream) return Status::Failed;
    const std::int64_t size = fRepStream->Size();

    const std::string cashRegister = ReadField(request.Data + 24, 13);
    const std::uint16_t disk = GetU16(request.Data + 37);
    const std::uint16_t report = GetU16(request.Data + 39);
    const TQor_Date date = GetDate(request.Data + 41);
    const std::uint32_t length = GetU32(request.Data + 45);
    {
        std::lock_guard lk(fParams.SettingsLock);
        if (report == 0) {
            if (!IsValidCashRegister(cashRegister)) return Status::Refused;
        } else {
            if (!IsValidCashRegister(cashRegister, Utf8ToAnsi(fParams.fCurrentCashRegister)))
                return Status::Refused;
            if (disk != fParams.fCurrentDiskNumber) return Status::Refused;
        }
    }
    if (report > kMaxReport) return Status::Refused;
    if (!IsValidCloseReportDate(date)) return Status::Refused;
    // A report short of bytes stays open: the printer may send the rest.
    if (static_cast<std::int64_t>(length) != size) return Status::Refused;

    // The record is the job's until its job has ended.
    AwaitJob(fRKThr);
    fRKParams.FiscalReport = report;
    fRKParams.ReportDate = date;
    std::memcpy(fRKParams.EncodedKey.data(), request.Data, fRKParams.EncodedKey.size());
    return Status::Working;
}

// ---------------------------------------------------------------- 6

void TQor_Arhiver::ConfirmReport(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 6, Status::Refused);
    const std::uint8_t choice = request.Data[0];
    reply.Data[0] = RunHandlerWork([&] { return ConfirmReportWork(choice); });
    CompleteReply(7);
}

std::uint8_t TQor_Arhiver::ConfirmReportWork(std::uint8_t choice) {
    if (choice == Status::Failed) {
        // Discard: a report key job still busy with this report would put back
        // what is deleted here; let it end first.
        AwaitJob(fRKThr);
    }
    std::unique_lock settings(fParams.SettingsLock);
    const std::string text = fParams.fCurrentReportFile;
    if (text.empty()) return Status::Refused;
    const std::string key = KeyFileOf(text);

    if (choice == Status::Failed) {
        ClosePartFile();
        fParams.fCurrentReportFile.clear();
        fParams.fReportSendMode = false;
        fParams.WriteParams(false);
        const bool haveText = FileExistsCI(text);
        const bool haveKey = FileExistsCI(key);
        if (!haveText && !haveKey) return Status::Failed;
        if (haveText) DeleteFileCI(text);
        if (haveKey) DeleteFileCI(key);
        fParams.WriteParams(false);
        return Status::Done;
    }
    if (choice == Status::Done) {
        // While the report key job works the report is not keyed yet. Its
        // published Result decides, not its thread: the printer may send this
        // as soon as its poll has seen the final Result, before the job's thread
        // has marked itself finished.
        if (LoadResult(fRKParams) == kResultRunning || !FileExistsCI(text) || !FileExistsCI(key))
            return Status::Refused;
        fParams.fCurrentReportFile.clear();
        fParams.fReportSendMode = false;
        fParams.WriteParams(false);
        return Status::Done;
    }
    return Status::Refused;
}

// ---------------------------------------------------------------- 7

void TQor_Arhiver::CheckFileKey(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 7, Status::Refused);
    reply.Data[0] = RunHandlerWork([&] { return CheckFileKeyWork(request); });
    CompleteReply(7);
}

std::uint8_t TQor_Arhiver::CheckFileKeyWork(TLinkFrame& request) {
    if (!VerifyChecksum(request, 24)) return Status::BadChecksum;
    DecodeData(request);
    const std::string cashRegister = ReadField(request.Data, 13);
    const std::uint16_t disk = GetU16(request.Data + 13);
    const std::uint16_t report = GetU16(request.Data + 15);
    const TQor_Date date = GetDate(request.Data + 17);
    if (!IsValidCashRegister(cashRegister) || disk < 1 || disk > kMaxDisk || report > kMaxReport ||
        !IsValidCheckDate(date) || !IsSafeCashRegister(cashRegister))
        return Status::Refused;

    AwaitJob(fFKThr);
    fFKParams.CashRegister = cashRegister;
    fFKParams.DiskNumber = disk;
    fFKParams.FiscalReport = report;
    fFKParams.ReportDate = date;
    fFKParams.EncodedKey.fill(0);
    fFKParams.sha1Key.fill(0);
    StartJob(fFKThr, 4, &fFKParams);
    return Status::Working;
}

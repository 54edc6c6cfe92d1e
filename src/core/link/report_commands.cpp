// The report commands - open a report file (3), append a block (4), close it
// and start the report key job (5), keep or discard it (6), and verify a
// stored file against its key file (7).
#include "link/report_commands.h"

#include "archive/TThreadFunc.h"
#include "archive/archive_listing.h"
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "common/text.h"
#include "link/command_dates.h"
#include "link/command_layout.h"
#include "link/handler_status.h"
#include "link/report_stream.h"
#include "settings/TQor_Params_class.h"

#include <cstring>
#include <mutex>

const TFamilyCommand<TReportCommands> TReportCommands::kCommands[5] = {
    {.Code = Cmd::OpenReport, .Answer = &TReportCommands::OpenReport},
    {.Code = Cmd::WriteReportPart, .Answer = &TReportCommands::WriteReportPart, .CarriesData = true},
    {.Code = Cmd::CloseReport,
     .Handle = &TReportCommands::CloseReport,
     .Poll = &TReportCommands::PollReportKey},
    {.Code = Cmd::ConfirmReport, .Answer = &TReportCommands::ConfirmReport},
    {.Code = Cmd::CheckFileKey,
     .Answer = &TReportCommands::CheckFileKey,
     .Poll = &TReportCommands::PollFileKey},
};

TReportCommands::TReportCommands(const TCommandContext& aContext)
    : fParams(aContext.Params), fReports(aContext.Reports), fSink(aContext.Sink) {
    // The records start as "no job yet" (the verification record too: a poll
    // before any verification ran must not read as a successful one).
    PublishResult(fRKParams, kResultNoJob);
    PublishResult(fFKParams, kResultNoJob);
}

bool TReportCommands::Handle(TLinkFrame& request, TLinkFrame& reply) {
    return HandleByTable(*this, kCommands, fSink, request, reply);
}

bool TReportCommands::Repeat(const TLinkFrame& lastReply, TLinkFrame& reply) {
    return RepeatByTable(*this, kCommands, fSink, lastReply, reply);
}

void TReportCommands::AskJobsToStop() {
    fRKThr.Terminate();
    fFKThr.Terminate();
}

bool TReportCommands::WaitForJobs(std::chrono::milliseconds timeout) {
    return WaitForSlots({&fRKThr, &fFKThr}, timeout);
}

// ---------------------------------------------------------------- 3

std::uint8_t TReportCommands::OpenReport(TLinkFrame& request) {
    // A report key job still running would rename the current report and name
    // it in the settings after this command had chosen a new one.
    fRKThr.Await();

    std::unique_lock settings(fParams.SettingsLock);
    // First of all, whatever follows: the current report is forgotten (the
    // stream stays as it is until a new file is opened).
    fParams.fCurrentReportFile.clear();
    fParams.fReportSendMode = false;
    fParams.WriteParams(false);

    if (!VerifyChecksum(request, RequestLen::OpenReport)) return Status::BadChecksum;
    DecodeData(request);
    TFieldReader in(request);
    const std::string cashRegister = in.CashRegister();
    const std::uint16_t disk = in.U16();
    const std::uint16_t report = in.U16();
    const TQor_Date date = in.Date();
    const std::uint32_t announced = in.U32();
    const std::uint8_t mode = in.U8();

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
        ResolveBelowArchive(archiveDir, dated); // a link on the way is refused (0x99)
        ForceDirectories(dated);
        file = dated + ReportFileName(report);
    }
    fParams.fCurrentReportFile = file;

    fReports.ClosePartFile();
    // A file that a restart reopens (part mode) keeps every acknowledged block on
    // the disk; any other is flushed once, by the report key job.
    fReports.CreateReportFile(ResolveBelowArchive(archiveDir, file), mode == 2);
    fParams.fReportSendMode = mode == 2;
    fParams.WriteParams(false);
    return Status::Done;
}

// ---------------------------------------------------------------- 4

std::uint8_t TReportCommands::WriteReportPart(TLinkFrame& request) {
    {
        std::lock_guard lk(fParams.SettingsLock);
        if (fParams.fCurrentReportFile.empty()) return Status::Refused;
    }
    if (!VerifyChecksum(request)) return Status::BadChecksum;
    DecodeData(request);
    const std::size_t block = TextBlockLength(request);
    if (block == 0) return Status::Refused;
    if (!fReports.IsOpen()) return Status::Failed;
    fReports.Append(request.Data, block);
    return Status::Done;
}

// ---------------------------------------------------------------- 5

// The reply goes first; then the file is closed and handed to the report key
// job, which the printer polls (PollReportKey).
void TReportCommands::CloseReport(TLinkFrame& request, TLinkFrame& reply) {
    const std::uint8_t status = RunHandlerWork([&] { return CheckCloseReport(request); });
    const bool start = status == Status::Working && fReports.IsOpen();
    fSink.AnswerStatus(reply, Cmd::CloseReport, status);
    if (!start) return;
    try {
        fReports.ClosePartFile();
        fRKThr.Start(fRKParams, fParams);
    } catch (const std::exception& e) {
        // The reply has gone; the poll reports the record's state.
        fSink.ReportError(e.what());
    }
}

std::uint8_t TReportCommands::CheckCloseReport(TLinkFrame& request) {
    {
        std::lock_guard lk(fParams.SettingsLock);
        if (fParams.fCurrentReportFile.empty()) return Status::Refused;
    }
    if (!VerifyChecksum(request, RequestLen::CloseReport)) return Status::BadChecksum;
    DecodeData(request);
    if (!fReports.IsOpen()) return Status::Failed;
    const std::int64_t size = fReports.Size();

    TFieldReader in(request);
    const auto printerKey = in.PrinterKey();
    const std::string cashRegister = in.CashRegister();
    const std::uint16_t disk = in.U16();
    const std::uint16_t report = in.U16();
    const TQor_Date date = in.Date();
    const std::uint32_t length = in.U32();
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
    fRKThr.Await();
    fRKParams.FiscalReport = report;
    fRKParams.ReportDate = date;
    fRKParams.EncodedKey = printerKey;
    return Status::Working;
}

// ---------------------------------------------------------------- 6

std::uint8_t TReportCommands::ConfirmReport(TLinkFrame& request) {
    const std::uint8_t choice = TFieldReader(request).U8();
    if (choice == Status::Failed) {
        // Discard: a report key job still busy with this report would put back
        // what is deleted here; let it end first.
        fRKThr.Await();
    }
    std::unique_lock settings(fParams.SettingsLock);
    const std::string text = fParams.fCurrentReportFile;
    if (text.empty()) return Status::Refused;
    const std::string key = KeyFileOf(text);

    if (choice == Status::Failed) {
        fReports.ClosePartFile();
        fParams.fCurrentReportFile.clear();
        fParams.fReportSendMode = false;
        fParams.WriteParams(false);
        const bool haveText = FileExistsCI(text);
        const bool haveKey = FileExistsCI(key);
        if (!haveText && !haveKey) return Status::Failed;
        if (haveText) DeleteFileCI(ResolveBelowArchive(fParams.FArchiveDir, text));
        if (haveKey) DeleteFileCI(ResolveBelowArchive(fParams.FArchiveDir, key));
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

// The printer polls the verification job after this reply (PollFileKey).
std::uint8_t TReportCommands::CheckFileKey(TLinkFrame& request) {
    if (!VerifyChecksum(request, RequestLen::CheckFileKey)) return Status::BadChecksum;
    DecodeData(request);
    TFieldReader in(request);
    const std::string cashRegister = in.CashRegister();
    const std::uint16_t disk = in.U16();
    const std::uint16_t report = in.U16();
    const TQor_Date date = in.Date();
    if (!IsValidCashRegister(cashRegister) || disk < 1 || disk > kMaxDisk || report > kMaxReport ||
        !IsValidCheckDate(date) || !IsSafeCashRegister(cashRegister))
        return Status::Refused;

    fFKThr.Await();
    fFKParams.CashRegister = cashRegister;
    fFKParams.DiskNumber = disk;
    fFKParams.FiscalReport = report;
    fFKParams.ReportDate = date;
    fFKParams.EncodedKey.fill(0);
    fFKParams.sha1Key.fill(0);
    fFKThr.Start(fFKParams, fParams);
    return Status::Working;
}

// ---------------------------------------------------------------- polls
// Rebuilt from the job record at the moment of the poll: Result first
// (acquire), the outputs only when Result is final.

// After command 5: the report's printer key and digest once it is keyed.
std::size_t TReportCommands::PollReportKey(TLinkFrame& reply) {
    const std::int32_t result = LoadResult(fRKParams);
    if (result != kResultDone) {
        PrepareReply(reply, Cmd::CloseReport, result == kResultRunning ? Status::Working : Status::Failed);
        return kStatusReplySize;
    }
    PrepareReply(reply, Cmd::CloseReport, Status::Done);
    TFieldWriter out(reply);
    out.Bytes(fRKParams.EncodedKey);
    out.Bytes(fRKParams.sha1Key);
    return FinishLongReply(reply, ReplyLen::Key);
}

// After command 7: the verified file's keys and the request's numbers. The
// record starts as "no job yet", so a poll before any verification answers
// 0xFF rather than a success with zero data.
std::size_t TReportCommands::PollFileKey(TLinkFrame& reply) {
    const std::int32_t result = LoadResult(fFKParams);
    if (result != kResultDone) {
        std::uint8_t status = Status::Refused;
        if (result == kResultRunning)
            status = Status::Working;
        else if (result == kResultFailed || result == kResultMismatch)
            status = Status::Failed;
        PrepareReply(reply, Cmd::CheckFileKey, status);
        return kStatusReplySize;
    }
    PrepareReply(reply, Cmd::CheckFileKey, Status::Done);
    TFieldWriter out(reply);
    out.Bytes(fFKParams.EncodedKey);
    out.Bytes(fFKParams.sha1Key);
    out.CashRegister(fFKParams.CashRegister);
    out.U16(fFKParams.DiskNumber);
    out.U16(fFKParams.FiscalReport);
    out.Date(fFKParams.ReportDate);
    out.U32(fFKParams.ReportLength);
    return FinishLongReply(reply, ReplyLen::FileKey);
}

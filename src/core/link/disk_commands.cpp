// The disk commands - open or wipe a disk (2), start the disk key job (23),
// arm its poll (9), write the disk key file (25), keep or discard it (10) - and
// the creation steps of the current position.
//
// Every lookup in the archive ignores letter case (case_insensitive_path.h),
// and no name is formed from a printer number that could leave the archive
// folder (IsSafeCashRegister).
#include "link/disk_commands.h"

#include "archive/TBlowfish_cipher_class.h"
#include "archive/TThreadFunc.h"
#include "archive/archive_listing.h"
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "archive/job_steps.h"
#include "archive/key_files.h"
#include "archive/part_files.h"
#include "archive/reserved_names.h"
#include "common/text.h"
#include "link/command_dates.h"
#include "link/command_layout.h"
#include "link/handler_status.h"
#include "link/report_stream.h"
#include "platform/file_sync.h"
#include "settings/TQor_Params_class.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {
constexpr std::uint8_t kNoCurrentDisk = 0x63;
// The states of the disk key job as its poll tells them.
constexpr std::uint8_t kDiskKeyNoJob = 0x01, kDiskKeyBadReport = 0x02, kDiskKeyRunning = 0x03;

// Whether `path` lies below `folder` (both absolute and normalised, symlinks
// of existing parts followed). An empty or relative folder holds nothing.
bool LiesInside(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    if (folder.empty() || !fs::path(folder).is_absolute()) return false;
    std::error_code pathError, folderError;
    const fs::path inner = fs::weakly_canonical(fs::path(path), pathError);
    const fs::path outer = fs::weakly_canonical(fs::path(folder), folderError);
    if (pathError || folderError) return false;
    const fs::path relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}
} // namespace

const TFamilyCommand<TDiskCommands> TDiskCommands::kCommands[5] = {
    {.Code = Cmd::OpenDisk, .Answer = &TDiskCommands::OpenDisk, .Poll = &TDiskCommands::PollDiskWipe},
    {.Code = Cmd::GetDiskKey, .Answer = &TDiskCommands::GetDiskKey, .Poll = &TDiskCommands::PollDiskKey},
    {.Code = Cmd::ConfirmDiskKey, .Answer = &TDiskCommands::ConfirmDiskKey},
    {.Code = Cmd::StartDiskKey, .Answer = &TDiskCommands::StartDiskKey},
    {.Code = Cmd::WriteDiskKeyFile, .Handle = &TDiskCommands::WriteDiskKeyFile},
};

// The creation steps of the current position, in this order: set aside what
// lies outside the archive folder, clear a cut copy, finish a cut move, reopen
// the part file a previous run left open (OpenPartFile); then the job records.
TDiskCommands::TDiskCommands(const TCommandContext& aContext, TJobSlot& aReportKeyJob)
    : fParams(aContext.Params), fReports(aContext.Reports), fSink(aContext.Sink),
      fReportKeyJob(aReportKeyJob) {
    SetAsideForeignCurrentPosition();
    // A card copy into the archive cut off by a crash or a power cut left its
    // staging folder at the archive's top (or, where names cannot be exchanged,
    // the earlier disk folder moved aside): cleared before the part file, which
    // may lie in that disk folder, is reopened. No copy into this archive runs
    // now: copies take the archive's lock.
    std::string archiveDir;
    {
        std::lock_guard lk(fParams.SettingsLock);
        archiveDir = fParams.FArchiveDir;
    }
    if (!archiveDir.empty()) RemoveCopyLeftovers(archiveDir);
    try {
        FinishInterruptedPartFileMove(fParams);
    } catch (const std::exception& e) {
        fSink.ReportError(std::string("The report's move into its dated folder could not be finished: ") +
                          e.what());
    }
    try {
        fReports.OpenPartFile();
    } catch (const std::exception& e) {
        // The archiver still starts: the printer gets 0x99 for the blocks of the
        // report until it opens one again.
        fSink.ReportError(std::string("The current report file could not be reopened: ") + e.what());
    }
    // The records start as "no job yet".
    PublishResult(fRDParams, kResultNoJob);
    PublishResult(fDKParams, kResultNoJob);
    fRDParams.Directory.clear();
}

bool TDiskCommands::Handle(TLinkFrame& request, TLinkFrame& reply) {
    return HandleByTable(*this, kCommands, fSink, request, reply);
}

bool TDiskCommands::Repeat(const TLinkFrame& lastReply, TLinkFrame& reply) {
    return RepeatByTable(*this, kCommands, fSink, lastReply, reply);
}

void TDiskCommands::AskJobsToStop() {
    fRDThr.Terminate();
    fDKThr.Terminate();
}

bool TDiskCommands::WaitForJobs(std::chrono::milliseconds timeout) {
    return WaitForSlots({&fRDThr, &fDKThr}, timeout);
}

// A run with another archive folder (brantovel-cli run --archive) must not go
// on writing into the folder of the stored current disk, nor the other way
// round: what lies outside the archive folder in effect is not continued. The
// settings are changed in memory only, so the stored position stays as it was
// until the printer opens a disk.
void TDiskCommands::SetAsideForeignCurrentPosition() {
    std::lock_guard lk(fParams.SettingsLock);
    const std::string archive = fParams.FArchiveDir;
    if (!fParams.fCurrentDiskDir.empty() && !LiesInside(fParams.fCurrentDiskDir, archive)) {
        fSink.ReportError("The current disk folder " + fParams.fCurrentDiskDir +
                          " lies outside the archive folder " + archive +
                          "; it is set aside and nothing is written there.");
        fParams.fCurrentDiskDir.clear();
        fParams.fCurrentCashRegister.clear();
        fParams.fCurrentDiskNumber = -1;
    }
    if (!fParams.fCurrentReportFile.empty() && !LiesInside(fParams.fCurrentReportFile, archive)) {
        fSink.ReportError("The current report file " + fParams.fCurrentReportFile +
                          " lies outside the archive folder " + archive +
                          "; it is set aside and nothing is written there.");
        fParams.fCurrentReportFile.clear();
        fParams.fReportSendMode = false;
    }
}

// ---------------------------------------------------------------- 2

std::uint8_t TDiskCommands::OpenDisk(TLinkFrame& request) {
    if (!VerifyChecksum(request, RequestLen::OpenDisk)) return Status::BadChecksum;
    DecodeData(request);
    TFieldReader in(request);
    const std::string cashRegister = in.CashRegister();
    const std::uint16_t disk = in.U16();
    const bool keep = in.U8() != 0;
    if (!IsValidCashRegister(cashRegister) || disk < 1 || disk > kMaxDisk ||
        !IsSafeCashRegister(cashRegister))
        return Status::Refused;

    std::unique_lock settings(fParams.SettingsLock);
    const std::string archiveDir = fParams.FArchiveDir;
    if (archiveDir.empty()) return Status::Failed;
    const std::string folder = DiskFolderPath(archiveDir, cashRegister, disk);

    if (!FolderExistsCI(folder) || keep) {
        const std::int64_t needed = static_cast<std::int64_t>(fParams.FFreeDiskSpace) * 1000000;
        if (GetFreeDiskSpace(archiveDir) < needed) return Status::NoSpace;
        ResolveBelowArchive(archiveDir, folder); // a disk folder that is a link is refused (0x99)
        ForceDirectories(folder); // a folder that failed to appear shows at the next command needing it
        RemoveAtomicWriteLeftovers(ResolvePath(folder)); // a crash's half-written key or label files
        fParams.fCurrentDiskDir = folder;
        fParams.fCurrentCashRegister = AnsiToUtf8(PrinterInLinkForm(cashRegister));
        fParams.fCurrentDiskNumber = disk;
        fParams.WriteParams(false);
        return Status::Done;
    }
    settings.unlock();

    // The folder exists and is to be emptied by the disk wipe job. One wipe per
    // run: the record keeps the first wipe's folder and result.
    if (LoadResult(fRDParams) != kResultNoJob) {
        return EqualsIgnoreCase(fRDParams.Directory, folder) ? Status::Working : Status::Failed;
    }
    fRDParams.Directory = folder;
    fRDParams.CashRegister = AnsiToUtf8(PrinterInLinkForm(cashRegister));
    fRDParams.DiskNumber = disk;
    fRDThr.Start(fRDParams, fParams);
    return Status::Working;
}

// ---------------------------------------------------------------- 9

// The printer polls the disk key job after this reply (PollDiskKey).
std::uint8_t TDiskCommands::GetDiskKey(TLinkFrame&) {
    std::lock_guard lk(fParams.SettingsLock);
    const bool haveDisk = !fParams.fCurrentDiskDir.empty() && fParams.fCurrentDiskNumber >= 0;
    return haveDisk ? Status::Working : kNoCurrentDisk;
}

// ---------------------------------------------------------------- 10

std::uint8_t TDiskCommands::ConfirmDiskKey(TLinkFrame& request) {
    const std::uint8_t choice = TFieldReader(request).U8();
    if (choice == Status::Done) return Status::Done; // keep
    if (choice != Status::Failed) return Status::Refused;
    // Discard: fDiskSkt keeps its value either way.
    if (fDiskSkt.empty() || !FileExistsCI(fDiskSkt)) return Status::Refused;
    std::string archiveDir;
    {
        std::lock_guard lk(fParams.SettingsLock);
        archiveDir = fParams.FArchiveDir;
    }
    DeleteFileCI(ResolveBelowArchive(archiveDir, fDiskSkt));
    return Status::Done;
}

// ---------------------------------------------------------------- 23

std::uint8_t TDiskCommands::StartDiskKey(TLinkFrame& request) {
    if (!VerifyChecksum(request, RequestLen::StartDiskKey)) return Status::BadChecksum;
    DecodeData(request);
    TFieldReader in(request);
    const std::string cashRegister = in.CashRegister();
    const std::uint16_t disk = in.U16();
    const std::uint16_t first = in.U16();
    const TQor_Date firstDate = in.Date();
    const std::uint16_t last = in.U16();
    const TQor_Date lastDate = in.Date();
    if (!IsValidCashRegister(cashRegister) || disk < 1 || disk > kMaxDisk || first > kMaxReport ||
        last > kMaxReport || !IsValidCheckDate(firstDate) || !IsValidCheckDate(lastDate) ||
        !IsSafeCashRegister(cashRegister))
        return Status::Refused;
    if (first == 0 || last == 0) return Status::Done; // nothing to compute
    {
        // A missing disk folder changes nothing, not even a disk key job that
        // still runs.
        std::lock_guard lk(fParams.SettingsLock);
        if (fParams.FArchiveDir.empty() ||
            !FolderExistsCI(DiskFolderPath(fParams.FArchiveDir, cashRegister, disk)))
            return Status::Failed;
    }

    // A disk key job still running is asked to stop and waited for; a report key
    // job still running would rename the current report under us.
    fDKThr.Await(true);
    fReportKeyJob.Await();

    std::string diskDir;
    {
        std::lock_guard lk(fParams.SettingsLock);
        if (fParams.FArchiveDir.empty()) return Status::Failed;
        const std::string folder = DiskFolderPath(fParams.FArchiveDir, cashRegister, disk);
        const std::string nextPart = folder + ReportFileName(last + 1u);
        if (!FolderExistsCI(folder)) return Status::Failed;

        const std::string asReceived = AnsiToUtf8(cashRegister);
        if (fParams.fCurrentCashRegister != asReceived || fParams.fCurrentDiskDir != folder ||
            fParams.fCurrentDiskNumber != disk || fParams.fCurrentReportFile != nextPart ||
            !fParams.fReportSendMode) {
            fParams.fCurrentCashRegister = asReceived;
            fParams.fCurrentDiskDir = folder;
            fParams.fCurrentDiskNumber = disk;
            fParams.fCurrentReportFile = nextPart;
            fParams.fReportSendMode = true;
            fParams.WriteParams(false);
            fReports.OpenPartFile();
        }
        diskDir = fParams.fCurrentDiskDir;
    }
    RemoveAtomicWriteLeftovers(ResolvePath(diskDir)); // a crash's half-written key or label files

    fDKParams.DiskDir = diskDir;
    fDKParams.CashRegister = cashRegister;
    fDKParams.DiskNumber = disk;
    fDKParams.FiscalReportStart = first;
    fDKParams.ReportDateStart = firstDate;
    fDKParams.FiscalReportEnd = last;
    fDKParams.ReportDateEnd = lastDate;
    fDKParams.sha1Key.fill(0);
    fDKThr.Start(fDKParams, fParams);
    return Status::Done;
}

// ---------------------------------------------------------------- 25

// Once the key file is written, the reply carries the printer key and the disk digest.
void TDiskCommands::WriteDiskKeyFile(TLinkFrame& request, TLinkFrame& reply) {
    const std::uint8_t status = RunHandlerWork([&] { return StoreDiskKeyFile(request); });
    if (status != Status::Done) {
        fSink.AnswerStatus(reply, Cmd::WriteDiskKeyFile, status);
        return;
    }
    PrepareReply(reply, Cmd::WriteDiskKeyFile, Status::Done);
    TFieldWriter out(reply);
    out.Bytes(TFieldReader(request).PrinterKey());
    out.Bytes(fDKParams.sha1Key);
    fSink.CompleteReply(reply, FinishLongReply(reply, ReplyLen::Key));
}

std::uint8_t TDiskCommands::StoreDiskKeyFile(TLinkFrame& request) {
    if (!VerifyChecksum(request, RequestLen::WriteDiskKeyFile)) return Status::BadChecksum;
    DecodeData(request);
    TFieldReader in(request);
    const TKeyBlock printerKey = in.PrinterKey();
    const std::string cashRegister = in.CashRegister();
    const std::uint16_t disk = in.U16();
    if (LoadResult(fDKParams) != kResultDone || fDKParams.DiskNumber != disk ||
        !IsValidCashRegister(cashRegister, fDKParams.CashRegister) ||
        !IsSafeCashRegister(fDKParams.CashRegister))
        return Status::Refused;

    std::string diskDir, archiveDir;
    {
        std::lock_guard lk(fParams.SettingsLock);
        diskDir = fParams.fCurrentDiskDir;
        archiveDir = fParams.FArchiveDir;
    }
    if (diskDir.empty()) return Status::Refused; // no disk folder to hold the key file

    fDiskSkt = DiskKeyFilePath(diskDir, fDKParams.CashRegister, disk);
    TSha1Digest digest;
    std::memcpy(digest.data(), fDKParams.sha1Key.data(), digest.size());
    WriteKeyFile(ResolveBelowArchive(archiveDir, fDiskSkt), printerKey, EncodeDigest(digest, SharedCipher()));
    // Part files left at the top of the disk go with their key files; the open
    // part file stays, its key file does not.
    ClearPartFiles(diskDir, fReports.Path());
    return Status::Done;
}

// ---------------------------------------------------------------- polls
// Rebuilt from the job record at the moment of the poll: Result first
// (acquire), the outputs only when Result is final.

// After command 2: the state of the disk wipe.
std::size_t TDiskCommands::PollDiskWipe(TLinkFrame& reply) {
    std::uint8_t status;
    switch (LoadResult(fRDParams)) {
    case kResultRunning:
        status = Status::Working;
        break;
    case kResultDone:
        status = Status::Done;
        break;
    case kResultNoSpace:
        status = Status::NoSpace;
        break;
    default:
        status = Status::Failed;
        break;
    }
    PrepareReply(reply, Cmd::OpenDisk, status);
    return kStatusReplySize;
}

// After command 9: the disk key job's state, its digest or the bad report.
std::size_t TDiskCommands::PollDiskKey(TLinkFrame& reply) {
    const std::int32_t result = LoadResult(fDKParams);
    std::uint8_t shortStatus = 0;
    switch (result) {
    case kResultNoJob:
        shortStatus = kDiskKeyNoJob;
        break;
    case kResultRunning:
        shortStatus = kDiskKeyRunning;
        break;
    case kResultDone:
    case kResultMismatch:
    case kResultMissingReport:
        break;
    default:
        shortStatus = Status::Failed;
        break;
    }
    if (shortStatus != 0) {
        PrepareReply(reply, Cmd::GetDiskKey, shortStatus);
        return kStatusReplySize;
    }
    PrepareReply(reply, Cmd::GetDiskKey, result == kResultDone ? Status::Done : kDiskKeyBadReport);
    TFieldWriter out(reply);
    if (result == kResultDone)
        out.Bytes(fDKParams.sha1Key);
    else
        out.Zeros(kDigestField); // also over the short reply's Etx
    out.CashRegister(fDKParams.CashRegister);
    out.U16(fDKParams.DiskNumber);
    // The report that failed, with its date and length when its digest differs.
    out.U16(result == kResultDone ? 0 : fDKParams.ErrorFiscalReport);
    if (result == kResultMismatch) {
        out.Date(fDKParams.ErrorReportDate);
        out.U32(fDKParams.ErrorReportLength);
    }
    return FinishLongReply(reply, ReplyLen::DiskKey);
}

// TQor_Arhiver: the disk commands - open or wipe a disk (2), start the disk key
// job (23), arm its poll (9), write the disk key file (25), keep or discard it
// (10) - and the report stream operations OpenPartFile and ClosePartFile.
//
// Every lookup in the archive ignores letter case (case_insensitive_path.h),
// and no name is formed from a printer number that could leave the archive
// folder (IsSafeCashRegister).
#include "link/TQor_Arhiver_class.h"

#include "archive/TBlowfish_cipher_class.h"
#include "archive/TThreadFunc.h"
#include "archive/archive_listing.h"
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "archive/key_files.h"
#include "common/le_bytes.h"
#include "common/text.h"
#include "link/command_dates.h"
#include "link/handler_status.h"
#include "platform/file_sync.h"
#include "platform/report_file.h"
#include "settings/TQor_Params_class.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {
constexpr std::uint16_t kMaxDisk = 999;
constexpr std::uint16_t kMaxReport = 2200;
constexpr std::uint8_t kNoCurrentDisk = 0x63;

// The printer number with a space as its fourth character, as the settings keep it.
std::string WithSpaceSeparator(std::string cashRegister) {
    if (cashRegister.size() >= 4) cashRegister[3] = ' ';
    return cashRegister;
}
} // namespace

// ---------------------------------------------------------------- report stream

void TQor_Arhiver::ClosePartFile() {
    fRepStream.reset();
}

void TQor_Arhiver::OpenPartFile() {
    ClosePartFile();
    std::string file;
    {
        std::lock_guard lk(fParams.SettingsLock);
        if (!fParams.fReportSendMode) return;
        file = fParams.fCurrentReportFile;
    }
    if (file.empty()) return;
    // Only a part file is reopened (part mode is set): its blocks are flushed one by one.
    fRepStream = std::make_unique<TReportFile>(ResolvePath(file), TReportFile::Mode::OpenOrCreate, true);
}

bool TQor_Arhiver::ReportStreamOpen() const {
    return fRepStream != nullptr;
}

std::string TQor_Arhiver::ReportStreamPath() const {
    return fRepStream ? fRepStream->Path() : std::string();
}

// ---------------------------------------------------------------- 2

void TQor_Arhiver::OpenDisk(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 2, Status::Done);
    reply.Data[0] = RunHandlerWork([&] { return OpenDiskWork(request); });
    CompleteReply(7);
}

std::uint8_t TQor_Arhiver::OpenDiskWork(TLinkFrame& request) {
    if (!VerifyChecksum(request, 16)) return Status::BadChecksum;
    DecodeData(request);
    const std::string cashRegister = ReadField(request.Data, 13);
    const std::uint16_t disk = GetU16(request.Data + 13);
    const bool keep = request.Data[15] != 0;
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
        ForceDirectories(folder); // a folder that failed to appear shows at the next command needing it
        RemoveAtomicWriteLeftovers(ResolvePath(folder)); // a crash's half-written key or label files
        fParams.fCurrentDiskDir = folder;
        fParams.fCurrentCashRegister = AnsiToUtf8(WithSpaceSeparator(cashRegister));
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
    fRDParams.CashRegister = AnsiToUtf8(WithSpaceSeparator(cashRegister));
    fRDParams.DiskNumber = disk;
    StartJob(fRDThr, 1, &fRDParams);
    return Status::Working;
}

// ---------------------------------------------------------------- 9

void TQor_Arhiver::GetDiskKey(TLinkFrame&, TLinkFrame& reply) {
    bool haveDisk;
    {
        std::lock_guard lk(fParams.SettingsLock);
        haveDisk = !fParams.fCurrentDiskDir.empty() && fParams.fCurrentDiskNumber >= 0;
    }
    PrepareReply(reply, 9, haveDisk ? Status::Working : kNoCurrentDisk);
    CompleteReply(7);
}

// ---------------------------------------------------------------- 10

void TQor_Arhiver::ConfirmDiskKey(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 10, Status::Refused);
    const std::uint8_t choice = request.Data[0];
    reply.Data[0] = RunHandlerWork([&] { return ConfirmDiskKeyWork(choice); });
    CompleteReply(7);
}

std::uint8_t TQor_Arhiver::ConfirmDiskKeyWork(std::uint8_t choice) {
    if (choice == Status::Done) return Status::Done; // keep
    if (choice != Status::Failed) return Status::Refused;
    // Discard: fDiskSkt keeps its value either way.
    if (fDiskSkt.empty() || !FileExistsCI(fDiskSkt)) return Status::Refused;
    DeleteFileCI(fDiskSkt);
    return Status::Done;
}

// ---------------------------------------------------------------- 23

void TQor_Arhiver::StartDiskKey(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 23, Status::Refused);
    reply.Data[0] = RunHandlerWork([&] { return StartDiskKeyWork(request); });
    CompleteReply(7);
}

std::uint8_t TQor_Arhiver::StartDiskKeyWork(TLinkFrame& request) {
    if (!VerifyChecksum(request, 32)) return Status::BadChecksum;
    DecodeData(request);
    const std::string cashRegister = ReadField(request.Data, 13);
    const std::uint16_t disk = GetU16(request.Data + 13);
    const std::uint16_t first = GetU16(request.Data + 15);
    const TQor_Date firstDate = GetDate(request.Data + 17);
    const std::uint16_t last = GetU16(request.Data + 21);
    const TQor_Date lastDate = GetDate(request.Data + 23);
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
    AwaitJob(fDKThr, true);
    AwaitJob(fRKThr);

    std::string diskDir;
    {
        std::lock_guard lk(fParams.SettingsLock);
        if (fParams.FArchiveDir.empty()) return Status::Failed;
        const std::string folder = DiskFolderPath(fParams.FArchiveDir, cashRegister, disk);
        char name[16];
        std::snprintf(name, sizeof name, "%.4d.txt", static_cast<int>(last) + 1);
        const std::string nextPart = folder + name;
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
            OpenPartFile();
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
    StartJob(fDKThr, 5, &fDKParams);
    return Status::Done;
}

// ---------------------------------------------------------------- 25

void TQor_Arhiver::WriteDiskKeyFile(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, 25, Status::Refused);
    const std::uint8_t status = RunHandlerWork([&] { return WriteDiskKeyFileWork(request); });
    if (status != Status::Done) {
        PrepareReply(reply, 25, status);
        CompleteReply(7);
        return;
    }
    reply.Data[0] = Status::Done;
    std::memcpy(reply.Data + 1, request.Data, 24);
    std::memcpy(reply.Data + 25, fDKParams.sha1Key.data(), 20);
    CompleteReply(FinishLongReply(reply, 49));
}

std::uint8_t TQor_Arhiver::WriteDiskKeyFileWork(TLinkFrame& request) {
    if (!VerifyChecksum(request, 40)) return Status::BadChecksum;
    DecodeData(request);
    const std::string cashRegister = ReadField(request.Data + 24, 13);
    const std::uint16_t disk = GetU16(request.Data + 37);
    if (LoadResult(fDKParams) != kResultDone || fDKParams.DiskNumber != disk ||
        !IsValidCashRegister(cashRegister, fDKParams.CashRegister) ||
        !IsSafeCashRegister(fDKParams.CashRegister))
        return Status::Refused;

    std::string diskDir;
    {
        std::lock_guard lk(fParams.SettingsLock);
        diskDir = fParams.fCurrentDiskDir;
    }
    if (diskDir.empty()) return Status::Refused; // no disk folder to hold the key file

    fDiskSkt = DiskKeyFilePath(diskDir, fDKParams.CashRegister, disk);
    TKeyBlock printerKey;
    std::memcpy(printerKey.data(), request.Data, printerKey.size());
    TSha1Digest digest;
    std::memcpy(digest.data(), fDKParams.sha1Key.data(), digest.size());
    WriteKeyFile(ResolvePath(fDiskSkt), printerKey, EncodeDigest(digest, SharedCipher()));
    ClearLeftoverPartFiles(diskDir);
    return Status::Done;
}

// Part files and 9999.txt left in the disk folder's root go, and so does a key
// file of the same number. Each deletion stands alone: a leftover that will not
// go (the report file held open as the current one, a folder of such a name)
// stays, while its key file is still removed.
void TQor_Arhiver::ClearLeftoverPartFiles(const std::string& diskDir) {
    std::vector<std::string> names;
    ListFiles(diskDir, "*.txt", "[0-9]{4}.[t,T][x,X][t,T]", true, names, kListEverything);
    const std::string openFile = ReportStreamPath();
    for (const std::string& name : names) {
        const std::string path = ResolvePath(diskDir + name);
        std::error_code ec;
        const bool isOpenReport = !openFile.empty() && std::filesystem::equivalent(path, openFile, ec);
        try {
            if (!isOpenReport) DeleteFileCI(path);
        } catch (const std::exception&) {
            // It stays; the key file is written all the same.
        }
        try {
            const std::string key = diskDir + name.substr(0, 5) + "skt";
            if (FileExistsCI(key)) DeleteFileCI(key);
        } catch (const std::exception&) {
        }
    }
}

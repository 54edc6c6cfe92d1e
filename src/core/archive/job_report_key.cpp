// Job 3: put a finished report in place and write its key file.
#include "archive/archive_listing.h"
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "archive/job_file_io.h"
#include "archive/job_steps.h"
#include "archive/key_files.h"
#include "archive/report_listing.h"
#include "common/folder_path.h"
#include "platform/file_sync.h"
#include "settings/TQor_Params_class.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Whether the two paths name one existing file (letter case ignored).
bool SameFile(const std::string& a, const std::string& b) {
    if (!FileExistsCI(a) || !FileExistsCI(b)) return false;
    std::error_code ec;
    return fs::equivalent(ResolvePath(a), ResolvePath(b), ec) && !ec;
}

void SaveCurrentReportFile(TQor_Params& params, const std::string& path) {
    std::lock_guard lock(params.SettingsLock);
    params.fCurrentReportFile = path;
    params.WriteParams(false);
}

// Moves the part file `partFile` into its dated folder and makes the moved
// file the current report. Returns the path the report now has.
//
// The new path is saved before the move, so that a crash at any point leaves
// the saved path and the report where the next start finds them together
// (FinishInterruptedPartFileMove).
std::string MovePartFileIntoPlace(const std::string& partFile, const TthrReportSHA1Params& record,
                                  const std::string& diskDir, const std::string& archiveDir,
                                  TQor_Params& params) {
    const std::string folder = DatedFolderPath(diskDir, record.ReportDate);
    ResolveBelowArchive(archiveDir, folder);
    if (!FolderExists(folder) && !ForceDirectories(folder))
        throw std::runtime_error("cannot create the dated folder " + folder);
    char name[16];
    std::snprintf(name, sizeof name, "%.4d.txt", static_cast<int>(record.FiscalReport));
    const std::string target = folder + name;

    // After a restart between closing and keeping a report, part mode is still
    // set while the current report already lies at its target: deleting the
    // target would delete the report itself, so there is nothing to move.
    if (SameFile(partFile, target)) {
        SaveCurrentReportFile(params, target);
        return target;
    }
    // A missing or empty part file never replaces a report at the target: that
    // is a move whose path was not saved (the report is already in place).
    if (FileSizeByName(partFile) <= 0 && FileSizeByName(target) > 0) {
        if (FileExistsCI(partFile)) DeleteFileCI(partFile);
        SaveCurrentReportFile(params, target);
        return target;
    }

    ResolveBelowArchive(archiveDir, partFile);
    ResolveBelowArchive(archiveDir, target);
    SaveCurrentReportFile(params, target);
    try {
        DeleteFileCI(target);
        RenameFileCI(partFile, target);
        FlushFolder(fs::path(ResolvePath(partFile)).parent_path());
    } catch (...) {
        // The report is still the part file: the saved path says so again.
        try {
            SaveCurrentReportFile(params, partFile);
        } catch (...) {
        }
        throw;
    }
    return target;
}

} // namespace

void RunReportKeyJob(TthrReportSHA1Params& record, TJobContext& context) {
    std::string reportFile, diskDir, archiveDir;
    bool partMode = false;
    {
        std::lock_guard lock(context.Params.SettingsLock);
        reportFile = context.Params.fCurrentReportFile;
        diskDir = context.Params.fCurrentDiskDir;
        archiveDir = context.Params.FArchiveDir;
        partMode = context.Params.fReportSendMode;
    }
    if (reportFile.empty()) throw std::runtime_error("no current report file");

    if (record.FiscalReport > 0 && partMode) {
        if (diskDir.empty()) throw std::runtime_error("no current disk folder for the report");
        reportFile = MovePartFileIntoPlace(reportFile, record, diskDir, archiveDir, context.Params);
    }

    const fs::path real = ResolvePath(reportFile);
    FlushFileAndFolder(real); // the keyed bytes are on the disk before the key says so
    TSha1Digest digest;
    {
        std::lock_guard lock(SharedSHA1Lock());
        digest = SharedSHA1().HashFile(real);
    }
    record.sha1Key = digest;
    WriteKeyFile(ResolveBelowArchive(archiveDir, KeyFileOf(reportFile)), record.EncodedKey,
                 EncodeDigest(digest, context.OwnCipher));
    PublishResult(record, kResultDone);
}

void FinishInterruptedPartFileMove(TQor_Params& params) {
    std::lock_guard lock(params.SettingsLock);
    if (!params.fReportSendMode || params.fCurrentDiskDir.empty() || params.fCurrentReportFile.empty())
        return;
    const std::string saved = params.fCurrentReportFile;
    const std::string diskDir = params.fCurrentDiskDir;
    // Only a path in a dated folder of the current disk is a move's target.
    if (saved.size() <= diskDir.size() || saved.compare(0, diskDir.size(), diskDir) != 0 ||
        saved.find_first_of(kFolderSeparators, diskDir.size()) == std::string::npos)
        return;
    const std::string partFile = diskDir + fs::path(saved).filename().string();
    if (!FileExistsCI(partFile) || SameFile(partFile, saved)) return;
    // An empty part file is no report; the saved target keeps what it holds.
    if (FileSizeByName(partFile) == 0 && FileSizeByName(saved) > 0) return;
    ResolveBelowArchive(params.FArchiveDir, partFile);
    ResolveBelowArchive(params.FArchiveDir, saved);
    DeleteFileCI(saved);
    RenameFileCI(partFile, saved);
    FlushFolder(fs::path(ResolvePath(partFile)).parent_path());
}

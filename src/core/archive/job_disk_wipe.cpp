// The disk wipe: remove a disk folder whole, recreate it empty and make it the
// current disk.
#include "archive/archive_listing.h"
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "archive/job_steps.h"
#include "common/folder_path.h"
#include "common/text.h"
#include "settings/TQor_Params_class.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The folder to wipe must be the disk folder of the record's printer and disk,
// directly inside the archive folder: a bad record must never make the job
// remove anything else.
void RequireDiskFolderInArchive(const TthrRemoveDirectoryParams& record, const std::string& archiveDir) {
    std::string folder = record.Directory;
    if (!folder.empty() && IsFolderSeparator(folder.back())) folder.pop_back();
    const std::string name = fs::path(folder).filename().string();
    // The record keeps the printer number as the settings do (UTF-8); names are
    // formed from the number as the printer sends it (windows-1250).
    if (archiveDir.empty() || !IsSafeNameComponent(name) ||
        !EqualsIgnoreCase(name, DiskFolderName(Utf8ToAnsi(record.CashRegister), record.DiskNumber)))
        throw std::runtime_error("not a disk folder: " + record.Directory);
    // Compared without the trailing separator: the C library of Windows cannot
    // query "folder/", so a folder would not equal itself written so.
    std::string archive = archiveDir;
    while (archive.size() > 1 && (archive.back() == '/' || archive.back() == '\\'))
        archive.pop_back();
    std::error_code ec;
    if (!fs::equivalent(fs::path(folder).parent_path(), fs::path(archive), ec) || ec)
        throw std::runtime_error("disk folder outside the archive: " + record.Directory);
}

} // namespace

void RunDiskWipeJob(TthrRemoveDirectoryParams& record, TJobContext& context) {
    std::string archiveDir;
    {
        std::lock_guard lock(context.Params.SettingsLock);
        archiveDir = context.Params.FArchiveDir;
    }
    RequireDiskFolderInArchive(record, archiveDir);

    if (!DeleteFolderTree(ResolvePath(record.Directory))) {
        PublishResult(record, kResultFailed);
        return;
    }

    // The archive folder, which holds the disk folder, still exists.
    std::string folder = record.Directory;
    if (!folder.empty() && IsFolderSeparator(folder.back())) folder.pop_back();
    const std::int64_t free = GetFreeDiskSpace(WithFolderSeparator(fs::path(folder).parent_path().string()));
    if (static_cast<std::int64_t>(record.DiskSize) * 1000000 > free) {
        PublishResult(record, kResultNoSpace);
        return;
    }

    ResolveBelowArchive(archiveDir, record.Directory); // never recreated through a link
    ForceDirectories(record.Directory);                // a failure here shows when the disk is used

    {
        std::lock_guard lock(context.Params.SettingsLock);
        context.Params.fCurrentDiskDir = record.Directory;
        context.Params.fCurrentCashRegister = record.CashRegister;
        context.Params.fCurrentDiskNumber = record.DiskNumber;
        context.Params.WriteParams(false);
    }
    PublishResult(record, kResultDone);
}

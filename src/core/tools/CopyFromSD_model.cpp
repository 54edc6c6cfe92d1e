/*
 * Finds removable volumes large enough to be a card, checks the selected one and copies its disk
 * folder into the archive. RefreshDrives and the selection methods end in Evaluate. Evaluate asks
 * for the volume's size again, requires exactly one disk folder on it, and sets the info text, its
 * error flag and whether Copy is enabled. Copy relies on that state and holds the archive lock
 * while CopyWithReportStreamClosed runs the copy.
 */
#include "tools/CopyFromSD_model.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "archive/archive_listing.h"
#include "archive/archive_lock.h"
#include "common/text.h"
#include "common/user_interface.h"
#include "platform/volumes.h"
#include "settings/TQor_Params_class.h"
#include "tools/CopyDisk_model.h"
#include "tools/disk_folder_names.h"
#include "tools/folder_copy.h"

namespace {
std::string Megabytes(std::uint64_t bytes, std::string_view decimalSeparator) {
    char text[64];
    // Megabytes here are decimal: 2,000,000,000 bytes give "2000.00", which becomes "2000,00" with
    // "," as the separator.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / 1'000'000.0);
    std::string out(text);
    const std::size_t point = out.find('.');
    // snprintf writes the C locale's decimal point, and only a '.' is replaced.
    if (point != std::string::npos) out.replace(point, 1, decimalSeparator);
    return out;
}
} // namespace

std::string CardCapacityText(std::uint64_t totalBytes, std::uint64_t usedBytes,
                             std::string_view decimalSeparator) {
    return "Pojemność karty: " + Megabytes(totalBytes, decimalSeparator) + " MB. Zajęte " +
           Megabytes(usedBytes, decimalSeparator) + " MB";
}

TCopyFromSDModel::TCopyFromSDModel(TQor_Params& aParams, ReportStreamControl& aArch, VolumeSource& aVolumes,
                                   std::string decimalSeparator)
    : fParams(aParams), fArch(aArch), fVolumes(aVolumes), fDecimalSeparator(std::move(decimalSeparator)) {
    RefreshDrives();
}

void TCopyFromSDModel::RefreshDrives() {
    fDrives.clear();
    for (const std::string& root : fVolumes.RemovableRoots()) {
        const std::optional<VolumeSize> size = fVolumes.Size(root);
        // Volumes whose size cannot be read, or is below kLeastCardBytes, are left out. Each root
        // is kept ending in '/', the form SelectDriveRoot compares against.
        if (size && size->Total >= kLeastCardBytes) fDrives.push_back(AddLastChar(root, '/'));
    }
    fSelectedDrive = fDrives.empty() ? -1 : 0;
    Evaluate();
}

void TCopyFromSDModel::VolumesChanged() {
    const std::string selected = fSelectedDrive < 0 ? std::string() : fDrives[fSelectedDrive];
    RefreshDrives();
    // The refresh selects the first drive. The previously selected root is selected again when it
    // is still listed; otherwise the first drive stays selected.
    if (!selected.empty() && fSelectedDrive >= 0 && fDrives[fSelectedDrive] != selected)
        SelectDriveRoot(selected);
}

void TCopyFromSDModel::SelectDrive(int index) {
    if (index < -1 || index >= static_cast<int>(fDrives.size())) return;
    fSelectedDrive = index;
    Evaluate();
}

bool TCopyFromSDModel::SelectDriveRoot(std::string_view root) {
    const std::string wanted = AddLastChar(root, '/');
    for (std::size_t i = 0; i < fDrives.size(); ++i)
        if (fDrives[i] == wanted) {
            SelectDrive(static_cast<int>(i));
            return true;
        }
    return false;
}

void TCopyFromSDModel::Block(std::string_view text) {
    fInfoText = std::string(text);
    fInfoIsError = true;
}

void TCopyFromSDModel::Evaluate() {
    fCopyEnabled = false;
    fDevDisk.clear();
    const std::string root = fSelectedDrive < 0 ? std::string() : fDrives[fSelectedDrive];
    // The card may have been changed since the list was built: ask again.
    const std::optional<VolumeSize> size = root.empty() ? std::nullopt : fVolumes.Size(root);
    // Block's void result is returned, so each failed check ends Evaluate with Copy left disabled.
    if (!size) return Block(kNoMediumText);
    if (size->Total < kLeastCardBytes) return Block(kCardTooSmallText);
    ListFiles(root, "*.*", kDiskFolderPattern, true, fDevDisk, kListFolders);
    // Both zero and several disk folders on the card block the copy, since the source must be a
    // single folder.
    if (fDevDisk.size() != 1) return Block(kNothingToCopyText);
    // When free space exceeds the total, used becomes 0 instead of wrapping the unsigned
    // subtraction.
    const std::uint64_t used = size->Total > size->Free ? size->Total - size->Free : 0;
    fInfoText = CardCapacityText(size->Total, used, fDecimalSeparator) + "\nNośnik: " + fDevDisk.front();
    fInfoIsError = false;
    fCopyEnabled = true;
}

bool TCopyFromSDModel::Copy(UserInterface& ui) {
    // fCopyEnabled is set only by Evaluate, after a drive was selected and exactly one folder was
    // found, so the indexing below has its data.
    if (!fCopyEnabled) return false;
    const std::string root = fDrives[fSelectedDrive];
    const std::string source = root + fDevDisk.front();
    std::string archiveDir;
    {
        std::lock_guard lock(fParams.SettingsLock);
        archiveDir = fParams.FArchiveDir;
    }
    // The copy may replace the folder of the printer's current disk: only the
    // archiver of this process (or none) may serve the archive meanwhile.
    std::shared_ptr<TArchiveLock> archiveLock;
    try {
        // The lock is held until Copy returns, which covers the whole copy.
        archiveLock = TArchiveLock::Take(archiveDir, "copy-sd");
    } catch (const EArchiveBusy& e) {
        ui.ShowError(e.what());
        return false;
    }
    return CopyWithReportStreamClosed(fArch, [&] { return CopyDiskFolder(source, archiveDir, ui, root); });
}

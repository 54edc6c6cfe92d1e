/*
 * Drives the copy of one archive disk folder. The constructor lists the disk folder names once and
 * derives the printers from them. FillDisks lists the disks of the selected printer, and fIxDev
 * remembers which printer that list belongs to, so selecting the same printer again keeps the
 * chosen disk. SourceFolder builds the path of the selected folder. Accept locks any archive that
 * encloses the target and copies with the report stream closed, through
 * CopyWithReportStreamClosed.
 */
#include "tools/CopyDisk_model.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>

#include "archive/archive_listing.h"
#include "archive/archive_lock.h"
#include "archive/archive_names.h"
#include "common/folder_path.h"
#include "common/report_stream_control.h"
#include "common/text.h"
#include "common/user_interface.h"
#include "settings/TQor_Params_class.h"
#include "tools/disk_folder_names.h"
#include "tools/folder_copy.h"

TCopyDiskModel::TCopyDiskModel(TQor_Params& aParams, ReportStreamControl& aArch)
    : fParams(aParams), fArch(aArch) {
    {
        // The archive folder is copied out under the settings lock, and the lock is released
        // before the slow listing.
        std::lock_guard lock(fParams.SettingsLock);
        fArchiveDir = fParams.FArchiveDir;
    }
    ListFiles(fArchiveDir, "*.*", kDiskFolderPattern, true, fFiscalDev, kListFolders);
    std::stable_sort(fFiscalDev.begin(), fFiscalDev.end(), [](const std::string& a, const std::string& b) {
        return AsciiLower(a) < AsciiLower(b);
    });
    for (const std::string& name : fFiscalDev) {
        // The first 12 characters of a name are the printer, e.g. "ABC_12345678" of
        // "ABC_12345678.007". After the case-insensitive sort, the names of one printer are
        // adjacent, so comparing with the last entry is enough to list each printer once.
        const std::string printer = PrinterInLinkForm(name.substr(0, 12));
        if (fPrinters.empty() || fPrinters.back() != printer) fPrinters.push_back(printer);
    }
    if (!fPrinters.empty()) {
        fSelectedPrinter = 0;
        FillDisks();
    }
    fIxDev = fSelectedPrinter;
}

void TCopyDiskModel::FillDisks() {
    fDisks.clear();
    fSelectedDisk = -1;
    if (fSelectedPrinter < 0) return;
    const std::string printer = PrinterInNameForm(fPrinters[fSelectedPrinter]);
    for (const std::string& name : fFiscalDev)
        if (name.find(printer) != std::string::npos && name.size() > 13) fDisks.push_back(name.substr(13, 3));
    fSelectedDisk = static_cast<int>(fDisks.size()) - 1;
}

void TCopyDiskModel::SelectPrinter(int index) {
    // -1 is accepted. When a printer's disks are listed, -1 counts as another printer and clears
    // the disk list.
    if (index < -1 || index >= static_cast<int>(fPrinters.size())) return;
    fSelectedPrinter = index;
    if (fSelectedPrinter != fIxDev) {
        FillDisks();
        fIxDev = fSelectedPrinter;
    }
}

void TCopyDiskModel::SelectDisk(int index) {
    if (index >= -1 && index < static_cast<int>(fDisks.size())) fSelectedDisk = index;
}

bool TCopyDiskModel::Select(std::string_view printer, std::string_view disk) {
    std::string wanted = AsciiUpper(printer);
    // Eleven characters are taken as a number with no separator, so "ABC12345678" becomes "ABC
    // 12345678". Any length other than twelve then fails.
    if (wanted.size() == 11) wanted.insert(3, 1, ' ');
    if (wanted.size() != 12) return false;
    wanted = PrinterInLinkForm(wanted);
    const auto p = std::find(fPrinters.begin(), fPrinters.end(), wanted);
    std::int32_t number = 0;
    if (p == fPrinters.end() || !TryStrToInt(disk, number)) return false;
    const int previousPrinter = fSelectedPrinter;
    SelectPrinter(static_cast<int>(p - fPrinters.begin()));
    for (std::size_t i = 0; i < fDisks.size(); ++i) {
        std::int32_t listed = 0;
        // Disks compare as numbers, so "7" matches "007".
        if (TryStrToInt(fDisks[i], listed) && listed == number) {
            fSelectedDisk = static_cast<int>(i);
            return true;
        }
    }
    // When the printer has no such disk, the previous printer is selected again. If it is another
    // printer, its disks are listed again.
    SelectPrinter(previousPrinter);
    return false;
}

void TCopyDiskModel::SetChosenFolder(std::string_view folder) {
    // The system's own separator, as its folder chooser writes paths (C:\Kopie\).
    Target = WithFolderSeparator(folder);
}

std::string TCopyDiskModel::SourceFolder() const {
    if (fSelectedPrinter < 0 || fSelectedDisk < 0) return {};
    std::int32_t disk = 0;
    if (!TryStrToInt(fDisks[fSelectedDisk], disk)) return {};
    try {
        return DiskFolderPath(fArchiveDir, fPrinters[fSelectedPrinter], disk);
    } catch (const EUnsafeName&) {
        return {}; // the copy tools' looser pattern listed a name no disk folder has
    }
}

bool TCopyDiskModel::Accept(UserInterface& ui) {
    const std::string source = SourceFolder();
    if (source.empty()) return false;
    // A target inside an archive that another process serves would replace
    // a disk folder below that archiver.
    std::vector<std::shared_ptr<TArchiveLock>> targetArchives;
    try {
        // The locks stay in targetArchives until Accept returns, so they are held for the whole
        // copy. An empty target takes no lock.
        if (!Target.empty()) targetArchives = TArchiveLock::TakeEnclosing(Target, "copy-disk");
    } catch (const EArchiveBusy& e) {
        ui.ShowError(e.what());
        return false;
    }
    return CopyWithReportStreamClosed(fArch, [&] { return CopyDiskFolder(source, Target, ui); });
}

bool CopyWithReportStreamClosed(ReportStreamControl& aArch, const std::function<bool()>& copy) {
    aArch.ClosePartFile();
    bool copied = false;
    try {
        copied = copy();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            aArch.OpenPartFile();
        } catch (...) {
            // The copy's error is the one the person must see; the report
            // stream stays closed and the next command that needs it reports that.
        }
        std::rethrow_exception(failure);
    }
    // On success the reopening runs outside any handler, so its failure reaches the caller.
    aArch.OpenPartFile();
    return copied;
}

#pragma once
// What the copy disk dialog shows and does, without its window: the tray's
// dialog and `brantovel-cli copy-disk PRINTER DISK TARGET` both drive it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ReportStreamControl;
class TQor_Params;
class UserInterface;

// Grey cue text of the empty target field and title of the folder chooser.
inline constexpr std::string_view kCopyDiskTargetCue = "Wybierz napęd lub inny folder";
inline constexpr std::string_view kCopyDiskBrowseTitle = "Wybierz napęd lub folder";

class TCopyDiskModel {
  public:
    // Lists the disk folders at the top of the archive folder once (folders
    // that appear later are seen only by a new model), fills the printer list
    // (each printer once, in the order of the folder names sorted without
    // regard to case) and selects the first printer and its highest disk.
    TCopyDiskModel(TQor_Params& aParams, ReportStreamControl& aArch);

    const std::vector<std::string>& Printers() const { return fPrinters; } // "ABC 12345678"
    const std::vector<std::string>& Disks() const { return fDisks; }       // "007"
    int SelectedPrinter() const { return fSelectedPrinter; }               // -1: none
    int SelectedDisk() const { return fSelectedDisk; }                     // -1: none

    // A printer was chosen: when it is another one than the disks are listed
    // for, the disk list is refilled with its disks, the highest selected.
    void SelectPrinter(int index);
    void SelectDisk(int index);
    // Selects the entries equal to the printer number (any separator, or none:
    // "ABC12345678") and the disk number (any number of leading zeros), letter
    // case ignored. False, with the selection unchanged, when either is missing.
    bool Select(std::string_view printer, std::string_view disk);

    // The target folder as typed or chosen.
    std::string Target;
    // A folder picked in the chooser: the target, ending in the system's
    // separator ('/'; '\\' on Windows).
    void SetChosenFolder(std::string_view folder);

    // The selected disk folder, e.g. /srv/archive/ABC_12345678.007/; empty
    // when nothing is selected.
    std::string SourceFolder() const;

    // "Ok": with a printer and a disk selected, closes the archiver's report
    // stream, copies the disk folder into Target (CopyDiskFolder: it reports its
    // failures to `ui`) and reopens the report stream, also when the copy throws.
    // Returns whether a copy was made. A copy error is rethrown after the
    // report stream is reopened; a failure to reopen it is thrown.
    bool Accept(UserInterface& ui);

  private:
    void FillDisks();

    TQor_Params& fParams;
    ReportStreamControl& fArch;
    std::string fArchiveDir;
    std::vector<std::string> fFiscalDev; // disk folder names, sorted
    std::vector<std::string> fPrinters;
    std::vector<std::string> fDisks;
    int fSelectedPrinter = -1;
    int fSelectedDisk = -1;
    int fIxDev = -1; // the printer whose disks are listed
};

// Runs `copy` between the closing and the reopening of the archiver's report
// stream; it is reopened whatever the copy does. The copy's own
// exception wins over one of the reopening.
bool CopyWithReportStreamClosed(ReportStreamControl& aArch, const std::function<bool()>& copy);

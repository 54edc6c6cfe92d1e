#pragma once
// What the copy SD card dialog shows and does, without its window: the tray's
// dialog and `brantovel-cli volumes` / `copy-sd` both drive it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ReportStreamControl;
class TQor_Params;
class UserInterface;
class VolumeSource;

// The least size of a card: 500,000,000 bytes (the message speaks of 512 MB).
inline constexpr std::uint64_t kLeastCardBytes = 500'000'000;

inline constexpr std::string_view kNoMediumText =
    "Brak nośnika! Proszę włożyć kartę do czytnika, podłączyć czytnik do komputera i nacisnąć przycisk "
    "Odśwież";
inline constexpr std::string_view kCardTooSmallText = "Nieodpowiedny nośnik. Minimum 512 MB.";
inline constexpr std::string_view kNothingToCopyText = "Brak danych do przenoszenia.";

// The card line: "Pojemność karty: 2000,00 MB. Zajęte 150,00 MB" (MB = 1,000,000
// bytes, two decimals, `decimalSeparator` in place of the point).
std::string CardCapacityText(std::uint64_t totalBytes, std::uint64_t usedBytes,
                             std::string_view decimalSeparator);

class TCopyFromSDModel {
  public:
    // Builds the drive list and evaluates the first drive. `decimalSeparator`
    // is the user's (a comma under a Polish locale).
    TCopyFromSDModel(TQor_Params& aParams, ReportStreamControl& aArch, VolumeSource& aVolumes,
                     std::string decimalSeparator = ".");

    // "Odśwież": lists the removable volumes of at least kLeastCardBytes again
    // (each root with a trailing '/'), selects the first and evaluates it.
    void RefreshDrives();
    // Volumes were mounted or unmounted: lists them again and evaluates the
    // selection, which stays on the same card while it is still listed (the
    // first drive is selected otherwise).
    void VolumesChanged();
    // Another drive was chosen (-1: none): evaluates it.
    void SelectDrive(int index);
    // Selects the drive whose root is `root` (a trailing '/' optional); false
    // when it is not listed.
    bool SelectDriveRoot(std::string_view root);

    const std::vector<std::string>& Drives() const { return fDrives; }
    int SelectedDrive() const { return fSelectedDrive; }
    // The label under the buttons and whether it is a blocking (red) message.
    const std::string& InfoText() const { return fInfoText; }
    bool InfoIsError() const { return fInfoIsError; }
    // "Kopiuj" may be pressed: the selected card passed every check.
    bool CopyEnabled() const { return fCopyEnabled; }
    // The one disk folder at the card's root, once the card passed.
    std::string DiskFolder() const { return fDevDisk.size() == 1 ? fDevDisk.front() : std::string(); }

    // "Kopiuj": closes the archiver's report stream, copies the card's disk folder
    // to the top of the archive folder, replacing the archive's folder of that
    // name after `ui` confirms (CopyDiskFolder reports its failures to `ui`),
    // and reopens the report stream, also when the copy throws. Does nothing when
    // the card did not pass. The label and the button state stay as they were.
    bool Copy(UserInterface& ui);

  private:
    void Evaluate();
    void Block(std::string_view text);

    TQor_Params& fParams;
    ReportStreamControl& fArch;
    VolumeSource& fVolumes;
    std::string fDecimalSeparator;
    std::vector<std::string> fDrives;
    int fSelectedDrive = -1;
    std::vector<std::string> fDevDisk;
    std::string fInfoText;
    bool fInfoIsError = false;
    bool fCopyEnabled = false;
};

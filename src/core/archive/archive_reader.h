#pragma once
// Reading the archive: what it holds (printers, disks, days, items with their
// dates and numbers), an item's text in Unicode, and whether an item is the
// one the printer keyed. The reader never writes to the archive.
//
// Safe beside a running archiver:
//  - A report still arriving is shown as in progress, never checked against
//    a key file it does not have yet: a part file at the top of a disk folder,
//    and the report file the settings name as the current one while its key
//    file is missing.
//  - Nothing is read through a symbolic link, and only regular files are
//    opened: a link or a special file below the archive is left out of the
//    listing and refused when named.
//  - The archive lock file (".brantovel.lock"), the copy tools' staging
//    folders and every other name beginning with "." are left out, as are the
//    temporary files of key files being written.
//
// Names are recognised without regard to letter case, as the archiver finds
// them.
#include "common/TQor_Date.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ArchiveItemKind {
    RootReport, // P_0000.txt at the top of the archive
    Report,     // P.ddd/YYYY/MM/DD/NNNN.txt, or 9999.txt at the top of a disk folder
    PartFile,   // NNNN.txt at the top of a disk folder: a report still arriving
    Label,      // P.ddd/ETYKIETA_nnn.TXT
    DiskKey,    // P.ddd/P_ddd.skt: the key of the whole disk
};

struct ArchiveItem {
    ArchiveItemKind Kind = ArchiveItemKind::Report;
    std::string Printer;           // "ABC 12345678" (a space as its 4th character)
    unsigned Disk = 0;             // 1..999; 0 for a root report
    unsigned Number = 0;           // report or label number; the disk number for a disk key
    std::optional<TQor_Date> Date; // the dated folder of a stored report; none otherwise
    std::filesystem::path Path;    // the item's file
    std::filesystem::path KeyPath; // its key file as found; empty when there is none
    bool InProgress = false;       // still being written: not checked
};

// Which items a listing takes. Empty fields take everything. With a date
// bound, only items with a date (stored reports) are taken.
struct ItemFilter {
    std::string Printer; // any separator or none, case ignored: "ABC12345678", "abc_12345678"
    std::optional<unsigned> Disk;
    std::optional<TQor_Date> From, To; // both included
};

// "2012-02-25"; nullopt when the text is not such a calendar date.
std::optional<TQor_Date> ParseIsoDate(std::string_view text);
std::string FormatIsoDate(const TQor_Date& date);

// Whether two printer numbers name the same printer: letter case, and a
// space, "_" or nothing as the 4th character, do not matter.
bool SamePrinter(std::string_view a, std::string_view b);

// What the reader says about items and their texts.
std::string_view ItemKindName(ArchiveItemKind kind); // "raport", "raport główny", ...
// "raport 0025", "etykieta 001", "klucz dysku 007", "raport główny"
std::string ItemTitle(const ArchiveItem& item);

class TArchiveReader {
  public:
    // `currentReportFile` is the settings' fCurrentReportFile (empty when no
    // report is being written): while it has no key file it is in progress.
    explicit TArchiveReader(std::filesystem::path archiveDir, std::string currentReportFile = {});

    const std::filesystem::path& ArchiveDir() const { return fArchiveDir; }

    // Every item that passes the filter, sorted by printer, disk, kind (root
    // report, labels, stored reports by date and number, part files, disk
    // key). A missing or unreadable archive folder throws
    // std::filesystem::filesystem_error; a folder below it that cannot be
    // read is left out.
    std::vector<ArchiveItem> List(const ItemFilter& filter = {}) const;

    // The item whose file `path` names, classified as List would; nullopt
    // when `path` is not an archive item file of this reader's archive, is a
    // link or is not a regular file (a folder on the way that is a link also
    // refuses it).
    std::optional<ArchiveItem> ItemAt(const std::filesystem::path& path) const;

  private:
    bool IsCurrentReport(const std::filesystem::path& path) const;
    std::filesystem::path fArchiveDir;
    std::string fCurrentReportFile;
};

// The item's bytes, read from a regular file that is not a link; throws
// std::system_error otherwise or when it cannot be read.
std::string ReadItemBytes(const std::filesystem::path& path);

// The item's text in UTF-8, decoded from the printer's code page
// (windows-1250). A disk key has no text: empty.
std::string ReadItemText(const ArchiveItem& item);

enum class ItemCheckResult {
    Authentic,  // the item matches its key file
    Changed,    // its digest differs from the key file (or the key file is not 48 bytes)
    KeyMissing, // there is no key file
    Unreadable, // the item or its key file cannot be read
    InProgress, // still being written: not checked
};

struct ItemCheck {
    ItemCheckResult Result = ItemCheckResult::Unreadable;
    std::optional<std::array<std::uint8_t, 20>> Digest; // the item's SHA-1 when it could be read
    std::string Detail;                                 // why, when not authentic
    bool Authentic() const { return Result == ItemCheckResult::Authentic; }
};

// Checks the item against its key file with the check `brantovel-cli verify`
// makes; a disk key is checked as verify checks it, over the disk's stored
// reports.
ItemCheck CheckItem(const ArchiveItem& item);

// "zgodny z kluczem"; "niezgodny z kluczem" for a changed item, followed by
// the reason for a missing key file or an unreadable item; "w toku (...)"
std::string_view CheckResultText(ItemCheckResult result);
// "authentic", "changed", "key-missing", "unreadable", "in-progress"
std::string_view CheckResultWord(ItemCheckResult result);

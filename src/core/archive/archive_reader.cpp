/*
 * Lists what the archive tree holds and checks each piece against its key file. FolderEntries
 * reads one folder, skipping dot names, links and temporary files of atomic writes. List walks the
 * archive folder, then each disk folder, then its year, month and day folders, turning names into
 * ArchiveItems that Collector filters by printer, disk and date; SortItems then orders them.
 * ItemAt maps one path back to its item by rerunning List narrowed to that path's printer, disk
 * and day. CheckItem hashes an item and compares the digest with its key file, while a disk key
 * file is judged by auditing its whole disk folder.
 */
#include "archive/archive_reader.h"

#include "archive/TBlowfish_cipher_class.h"
#include "archive/THashManager.h"
#include "archive/archive_audit.h"
#include "archive/archive_names.h"
#include "archive/key_files.h"
#include "common/text.h"
#include "platform/file_sync.h"
#include "platform/read_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <system_error>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// Deleter for the unique_ptr in ReadItemBytes, so the stream is closed on every exit, including a
// throw.
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The entries of one folder that the reader may look at: no dot names, no
// links, only regular files and folders; file names found regardless of case.
struct FolderEntries {
    // Files and Folders are sorted by name once the constructor has read the folder.
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
    // Lower-case name to the name as on disk; of two names differing only in case, emplace keeps
    // the first one iteration meets.
    std::map<std::string, std::string> FileByLower;

    // Only the archive folder itself passes throwIfUnreadable; a subfolder that cannot be opened
    // gives empty lists, so one bad folder does not stop a listing. An error while iterating ends
    // the read and keeps the entries already found.
    explicit FolderEntries(const fs::path& folder, bool throwIfUnreadable = false) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) {
            if (throwIfUnreadable) throw fs::filesystem_error("cannot read the archive folder", folder, ec);
            return;
        }
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            const std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.') continue; // the lock file, staging folders, hidden names
            // symlink_status does not follow links, so a link is neither a folder nor a regular
            // file and is skipped; a status error skips only that entry.
            const fs::file_status status = it->symlink_status(ec);
            if (ec) continue;
            if (fs::is_directory(status)) {
                Folders.push_back(name);
            } else if (fs::is_regular_file(status) && !IsAtomicWriteTemporary(name)) {
                FileByLower.emplace(AsciiLower(name), name);
                Files.push_back(name);
            }
        }
        std::sort(Files.begin(), Files.end());
        std::sort(Folders.begin(), Folders.end());
    }

    // Case-blind lookup: KeyFileOf("0025.txt") gives "0025.skt", which finds "0025.SKT". The
    // pointer refers into FileByLower and lives as long as this object; nullptr when absent.
    const std::string* Find(std::string_view name) const {
        const auto it = FileByLower.find(AsciiLower(name));
        return it == FileByLower.end() ? nullptr : &it->second;
    }
};

// Upper case with a space or '_' in fourth place dropped, so "abc 12345678" and "ABC_12345678"
// both give "ABC12345678"; used both for matching and for sorting.
std::string PrinterKeyOf(std::string_view printer) {
    std::string key = AsciiUpper(printer);
    if (key.size() >= 4 && (key[3] == ' ' || key[3] == '_')) key.erase(3, 1);
    return key;
}

// Compares year, month and day in that order; both bounds are inclusive and a missing bound sets
// no limit.
bool InRange(const TQor_Date& d, const ItemFilter& f) {
    const auto key = [](const TQor_Date& x) { return std::tuple(x.Year, x.Month, x.Day); };
    return (!f.From || key(d) >= key(*f.From)) && (!f.To || key(d) <= key(*f.To));
}

// Whether any day of the year (month 0) or of the month could lie in range.
bool MayHold(unsigned year, unsigned month, const ItemFilter& f) {
    // Every month is given a day 31, so `last` is never earlier than a real day of that month and
    // no folder that could hold a date in range is skipped. Example: From 2012-03-01 skips
    // 2012/02, because 2012-02-31 comes before it.
    const TQor_Date first{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month ? month : 1), 1};
    const TQor_Date last{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month ? month : 12), 31};
    const auto key = [](const TQor_Date& x) { return std::tuple(x.Year, x.Month, x.Day); };
    return (!f.To || key(first) <= key(*f.To)) && (!f.From || key(last) >= key(*f.From));
}

// Order of kinds within one printer and disk: root report, labels, reports, part files, disk key
// last; 5 for a value outside the enum.
int KindOrder(ArchiveItemKind kind) {
    switch (kind) {
    case ArchiveItemKind::RootReport:
        return 0;
    case ArchiveItemKind::Label:
        return 1;
    case ArchiveItemKind::Report:
        return 2;
    case ArchiveItemKind::PartFile:
        return 3;
    case ArchiveItemKind::DiskKey:
        return 4;
    }
    return 5;
}

// Sorting 10,000 items compares each about 14 times: the keys are made once.
using SortKey = std::tuple<std::string, unsigned, int, unsigned, unsigned, unsigned, unsigned, std::string>;

SortKey KeyOf(const ArchiveItem& i) {
    // An item without a date takes a default-constructed date in its key.
    const TQor_Date d = i.Date.value_or(TQor_Date{});
    return {PrinterKeyOf(i.Printer), i.Disk, KindOrder(i.Kind), d.Year, d.Month, d.Day, i.Number,
            i.Path.string()};
}

// Sorts (key, index) pairs and then moves each item once into its new place, so no ArchiveItem is
// copied or swapped during the sort.
void SortItems(std::vector<ArchiveItem>& items) {
    std::vector<std::pair<SortKey, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(KeyOf(items[i]), i);
    std::sort(keys.begin(), keys.end());
    std::vector<ArchiveItem> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
}

// "%.*u" pads with zeros to at least `width` digits: Digits(7, 3) gives "007", while Digits(12345,
// 4) gives "12345" unshortened. Sixteen bytes hold any 32-bit unsigned.
std::string Digits(unsigned n, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%.*u", width, n);
    return text;
}

// What the listing collects, with the filter applied.
class Collector {
  public:
    // Keeps references: the filter and the output vector must outlive the Collector.
    Collector(const ItemFilter& filter, std::vector<ArchiveItem>& out) : fFilter(filter), fOut(out) {}

    void Add(ArchiveItem item) {
        if (!fFilter.Printer.empty() && !SamePrinter(item.Printer, fFilter.Printer)) return;
        if (fFilter.Disk && item.Disk != *fFilter.Disk) return;
        // With a date bound set, items without a date (root reports, labels, part files, disk
        // keys) are always dropped.
        if (fFilter.From || fFilter.To) {
            if (!item.Date || !InRange(*item.Date, fFilter)) return;
        }
        fOut.push_back(std::move(item));
    }
    const ItemFilter& Filter() const { return fFilter; }

  private:
    const ItemFilter& fFilter;
    std::vector<ArchiveItem>& fOut;
};

} // namespace

// Accepts only "YYYY-MM-DD" with digits in every field, so std::stoi cannot throw here;
// IsCalendarDate then rejects dates such as "2013-02-29", while "2012-02-29" gives 2012, 2, 29.
std::optional<TQor_Date> ParseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
    if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d)) return std::nullopt;
    const TQor_Date date{static_cast<std::uint16_t>(std::stoi(std::string(y))),
                         static_cast<std::uint8_t>(std::stoi(std::string(m))),
                         static_cast<std::uint8_t>(std::stoi(std::string(d)))};
    if (!IsCalendarDate(date)) return std::nullopt;
    return date;
}

std::string FormatIsoDate(const TQor_Date& date) {
    // The inverse of ParseIsoDate: year 2012, month 2, day 5 gives "2012-02-05".
    return Digits(date.Year, 4) + "-" + Digits(date.Month, 2) + "-" + Digits(date.Day, 2);
}

bool SamePrinter(std::string_view a, std::string_view b) {
    // Equal when the printers differ only in letter case or in a space or '_' as fourth character.
    return PrinterKeyOf(a) == PrinterKeyOf(b);
}

std::string_view ItemKindName(ArchiveItemKind kind) {
    switch (kind) {
    case ArchiveItemKind::RootReport:
        return "raport główny";
    case ArchiveItemKind::Report:
        return "raport";
    case ArchiveItemKind::PartFile:
        return "raport w toku";
    case ArchiveItemKind::Label:
        return "etykieta";
    case ArchiveItemKind::DiskKey:
        return "klucz dysku";
    }
    return "";
}

// Number padded per kind: label 1 gives "etykieta 001", report 25 gives "raport 0025", disk key 7
// gives "klucz dysku 007".
std::string ItemTitle(const ArchiveItem& item) {
    switch (item.Kind) {
    case ArchiveItemKind::RootReport:
        return "raport główny";
    case ArchiveItemKind::Label:
        return "etykieta " + Digits(item.Number, 3);
    case ArchiveItemKind::DiskKey:
        return "klucz dysku " + Digits(item.Number, 3);
    case ArchiveItemKind::Report:
    case ArchiveItemKind::PartFile:
        return std::string(ItemKindName(item.Kind)) + " " + Digits(item.Number, 4);
    }
    return "";
}

// currentReportFile names the report being written now; empty when there is none.
TArchiveReader::TArchiveReader(fs::path archiveDir, std::string currentReportFile)
    : fArchiveDir(std::move(archiveDir)), fCurrentReportFile(std::move(currentReportFile)) {}

// fs::equivalent compares files on disk, so two spellings of one file match; any error, such as
// either file missing, gives false.
bool TArchiveReader::IsCurrentReport(const fs::path& path) const {
    if (fCurrentReportFile.empty()) return false;
    std::error_code ec;
    return fs::equivalent(path, fs::path(fCurrentReportFile), ec) && !ec;
}

// Throws only when the archive folder itself cannot be read; unreadable subfolders simply add no
// items.
std::vector<ArchiveItem> TArchiveReader::List(const ItemFilter& filter) const {
    std::vector<ArchiveItem> items;
    Collector collect(filter, items);
    const FolderEntries root(fArchiveDir, true);

    for (const auto& name : root.Files) {
        if (!IsRootReportName(name)) continue;
        ArchiveItem item;
        item.Kind = ArchiveItemKind::RootReport;
        // IsRootReportName has just accepted the name, which ParseRootReportName is documented to
        // parse.
        item.Printer = *ParseRootReportName(name);
        item.Path = fArchiveDir / name;
        if (const std::string* key = root.Find(KeyFileOf(name))) item.KeyPath = fArchiveDir / *key;
        // A root report with a key file is finished; without one it is in progress only while it
        // is the report being written.
        item.InProgress = item.KeyPath.empty() && IsCurrentReport(item.Path);
        collect.Add(std::move(item));
    }

    for (const auto& diskName : root.Folders) {
        const auto parts = ParseDiskFolderName(diskName);
        if (!parts) continue;
        const std::string& printer = parts->Printer;
        const unsigned disk = parts->Disk;
        // The printer and disk filters are applied before the disk folder is read, so folders of
        // other disks are never opened.
        if (!filter.Printer.empty() && !SamePrinter(printer, filter.Printer)) continue;
        if (filter.Disk && *filter.Disk != disk) continue;
        const fs::path diskDir = fArchiveDir / diskName;
        const FolderEntries top(diskDir);
        const auto base = [&](ArchiveItemKind kind, unsigned number, const fs::path& path) {
            ArchiveItem item;
            item.Kind = kind;
            item.Printer = printer;
            item.Disk = disk;
            item.Number = number;
            item.Path = path;
            return item;
        };
        // Formed once per disk folder; compared below without regard to case.
        const std::string diskKeyName = DiskKeyFileNameOf(diskName);
        for (const auto& name : top.Files) {
            const fs::path path = diskDir / name;
            if (IsReportName(name)) {
                const unsigned number = ReportNumberOf(name);
                // Report 9999 is kept here for good; any other number here is
                // a report still arriving.
                ArchiveItem item =
                    base(number == 9999 ? ArchiveItemKind::Report : ArchiveItemKind::PartFile, number, path);
                // A report key sits beside its report: "9999.txt" pairs with "9999.skt" in any
                // case.
                if (const std::string* key = top.Find(KeyFileOf(name))) item.KeyPath = diskDir / *key;
                item.InProgress =
                    item.Kind == ArchiveItemKind::PartFile || (item.KeyPath.empty() && IsCurrentReport(path));
                collect.Add(std::move(item));
            } else if (IsLabelName(name)) {
                ArchiveItem item = base(ArchiveItemKind::Label, LabelNumberOf(name), path);
                // The label key file is the first 12 characters of the label name plus ".skt":
                // "ETYKIETA_001.TXT" pairs with "ETYKIETA_001.skt".
                if (const std::string* key = top.Find(LabelKeyFileName(name))) item.KeyPath = diskDir / *key;
                collect.Add(std::move(item));
            } else if (EqualsIgnoreCase(name, diskKeyName)) {
                ArchiveItem item = base(ArchiveItemKind::DiskKey, disk, path);
                // The disk key file is its own key; CheckItem sends this kind to CheckDiskKey
                // before KeyPath is looked at.
                item.KeyPath = path;
                collect.Add(std::move(item));
            }
        }

        for (const auto& year : top.Folders) {
            if (!IsYearFolderName(year)) continue;
            // IsYearFolderName has accepted four digits, so std::stoi cannot throw.
            const unsigned y = static_cast<unsigned>(std::stoi(year));
            // Month 0 asks whether any day of the year could lie in range, so whole years outside
            // the dates are never read.
            if (!MayHold(y, 0, filter)) continue;
            const FolderEntries months(diskDir / year);
            for (const auto& month : months.Folders) {
                if (!IsMonthFolderName(month)) continue;
                const unsigned m = static_cast<unsigned>(std::stoi(month));
                if (!MayHold(y, m, filter)) continue;
                const FolderEntries days(diskDir / year / month);
                for (const auto& day : days.Folders) {
                    if (!IsDayFolderName(year, month, day)) continue;
                    const TQor_Date date{static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(m),
                                         static_cast<std::uint8_t>(std::stoi(day))};
                    // MayHold only pruned by month; the exact day is tested here.
                    if (!InRange(date, filter)) continue;
                    const fs::path dayDir = diskDir / year / month / day;
                    const FolderEntries files(dayDir);
                    for (const auto& name : files.Files) {
                        if (!IsReportName(name)) continue;
                        // Only dated reports carry a Date, which is what lets the date filter keep
                        // them.
                        ArchiveItem item = base(ArchiveItemKind::Report, ReportNumberOf(name), dayDir / name);
                        item.Date = date;
                        if (const std::string* key = files.Find(KeyFileOf(name)))
                            item.KeyPath = dayDir / *key;
                        item.InProgress = item.KeyPath.empty() && IsCurrentReport(item.Path);
                        collect.Add(std::move(item));
                    }
                }
            }
        }
    }
    SortItems(items);
    return items;
}

// Both paths are made absolute and normalised lexically, without resolving links. A path outside
// the archive gives nullopt, and so does any name on the way that begins with '.', is a link, or
// is not a folder (or, at the end, not a regular file).
std::optional<ArchiveItem> TArchiveReader::ItemAt(const fs::path& path) const {
    std::error_code ec;
    const fs::path file = fs::absolute(path, ec).lexically_normal();
    const fs::path archive = fs::absolute(fArchiveDir, ec).lexically_normal();
    if (ec) return std::nullopt;
    const fs::path relative = file.lexically_relative(archive);
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    // Every folder between the archive and the file must be a real folder.
    fs::path walk = archive;
    std::size_t depth = 0;
    for (const auto& part : relative) {
        ++depth;
        walk /= part;
        const std::string name = part.string();
        if (name.empty() || name[0] == '.') return std::nullopt;
        const auto status = fs::symlink_status(walk, ec);
        if (ec || fs::is_symlink(status)) return std::nullopt;
        if (walk != file && !fs::is_directory(status)) return std::nullopt;
        if (walk == file && !fs::is_regular_file(status)) return std::nullopt;
    }
    // Depth 1 is a root report, 2 a file in a disk folder, 5 a report in disk/YYYY/MM/DD.
    if (depth != 1 && depth != 2 && depth != 5) return std::nullopt;
    // Classified by listing the folders on its way with the filter of its
    // printer and disk, so the rules stay those of List.
    ItemFilter filter;
    const std::string top = relative.begin()->string();
    // Example: "ABC_12345678.007/2012/02/25/0025.txt" gives printer "ABC 12345678", disk 7 and,
    // below, From = To = 2012-02-25.
    if (depth > 1) {
        const auto parts = ParseDiskFolderName(top);
        if (!parts) return std::nullopt;
        filter.Printer = parts->Printer;
        filter.Disk = parts->Disk;
    } else if (IsRootReportName(top)) {
        filter.Printer = *ParseRootReportName(top);
    } else {
        return std::nullopt;
    }
    if (depth == 5) {
        auto it = relative.begin();
        // The three folder names are joined as "YYYY-MM-DD" so that ParseIsoDate checks their
        // width, their digits and that the day exists.
        const std::string y = (++it)->string(), m = (++it)->string(), d = (++it)->string();
        if (const auto date = ParseIsoDate(y + "-" + m + "-" + d))
            filter.From = filter.To = date;
        else
            return std::nullopt;
    }
    for (auto& item : List(filter)) {
        // A depth-1 filter sets only the printer, so List also returns that printer's disk items;
        // only a root report may match a file at the top.
        if (depth == 1 && item.Kind != ArchiveItemKind::RootReport) continue;
        // The match is by file identity, not by spelling, as paths were normalised only lexically.
        if (fs::equivalent(item.Path, file, ec)) return item;
    }
    return std::nullopt;
}

// Refuses links and anything but regular files before opening. Reads 64 KiB chunks until a short
// read; an empty file gives an empty string.
std::string ReadItemBytes(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec) throw std::system_error(ec, "cannot read " + path.string());
    if (!fs::is_regular_file(status))
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                "not a regular file: " + path.string());
    // Cleared so that an open failing without setting errno is reported as EIO and not as a stale
    // error.
    errno = 0;
    std::unique_ptr<std::FILE, FileClose> file(OpenFileForReading(path));
    if (!file)
        throw std::system_error(errno ? errno : EIO, std::generic_category(), "cannot open " + path.string());
    std::string bytes;
    char chunk[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.append(chunk, got);
        // A short read may mean end of file or an error; ferror tells them apart before the loop
        // ends.
        if (std::ferror(file.get()))
            throw std::system_error(EIO, std::generic_category(), "cannot read " + path.string());
        if (got < sizeof chunk) break;
    }
    return bytes;
}

// A disk key file gives empty text; other items are converted by AnsiToUtf8 from the bytes as
// stored.
std::string ReadItemText(const ArchiveItem& item) {
    if (item.Kind == ArchiveItemKind::DiskKey) return {};
    return AnsiToUtf8(ReadItemBytes(item.Path));
}

namespace {

// The disk key is judged by auditing its whole disk folder. If the audit throws, only Detail is
// set. Otherwise the result starts as Authentic, and each Problem finding on this file sets
// Unreadable for kind "ERROR" or Changed for any other kind, the last such finding deciding.
ItemCheck CheckDiskKey(const ArchiveItem& item) {
    ItemCheck check;
    AuditResult audit;
    try {
        audit = AuditDiskFolder(item.Path.parent_path());
    } catch (const std::exception& e) {
        check.Detail = e.what();
        return check;
    }
    check.Result = ItemCheckResult::Authentic;
    std::error_code ec;
    for (const auto& finding : audit.Findings) {
        if (finding.Severity != AuditSeverity::Problem || !fs::equivalent(finding.Path, item.Path, ec))
            continue;
        check.Result = finding.Kind == "ERROR" ? ItemCheckResult::Unreadable : ItemCheckResult::Changed;
        check.Detail = finding.What;
    }
    return check;
}

} // namespace

// Steps in order: an in-progress item is not hashed, a disk key goes to the audit, and every other
// item is hashed before its key is looked for, so a KeyMissing result still carries the digest.
ItemCheck CheckItem(const ArchiveItem& item) {
    ItemCheck check;
    if (item.InProgress) {
        check.Result = ItemCheckResult::InProgress;
        check.Detail = "raport jest jeszcze zapisywany";
        return check;
    }
    if (item.Kind == ArchiveItemKind::DiskKey) return CheckDiskKey(item);
    THashManager hash; // our own: the shared one serves the link's jobs
    try {
        // The throwing overload: a status error is caught below and reported as Unreadable.
        const auto status = fs::symlink_status(item.Path);
        if (!fs::is_regular_file(status))
            throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                    "not a regular file");
        check.Digest = hash.HashFile(item.Path);
    } catch (const std::exception& e) {
        check.Result = ItemCheckResult::Unreadable;
        check.Detail = e.what();
        return check;
    }
    if (item.KeyPath.empty()) {
        check.Result = ItemCheckResult::KeyMissing;
        check.Detail = "brak pliku klucza " + KeyFileOf(item.Path.filename().string());
        return check;
    }
    try {
        // A key file that is a link is refused and reported as Unreadable.
        if (fs::is_symlink(fs::symlink_status(item.KeyPath)))
            throw std::system_error(std::make_error_code(std::errc::operation_not_permitted), "a link");
        // CheckKeyFile compares the file's digest with the one held in the key file, read with
        // SharedCipher().
        switch (CheckKeyFile(item.KeyPath, *check.Digest, SharedCipher())) {
        case KeyCheck::Match:
            check.Result = ItemCheckResult::Authentic;
            break;
        case KeyCheck::Mismatch:
            check.Result = ItemCheckResult::Changed;
            check.Detail = "skrót SHA-1 różni się od zapisanego w pliku klucza";
            break;
        // A key file of the wrong length is reported as Changed, not as Unreadable.
        case KeyCheck::ShortKey:
        case KeyCheck::LongKey:
            check.Result = ItemCheckResult::Changed;
            check.Detail = "plik klucza nie ma 48 bajtów";
            break;
        }
    } catch (const std::exception& e) {
        check.Result = ItemCheckResult::Unreadable;
        check.Detail = std::string("plik klucza: ") + e.what();
    }
    return check;
}

// The Polish text of each result for display; an empty string for a value outside the enum.
std::string_view CheckResultText(ItemCheckResult result) {
    switch (result) {
    case ItemCheckResult::Authentic:
        return "zgodny z kluczem";
    case ItemCheckResult::Changed:
        return "niezgodny z kluczem";
    case ItemCheckResult::KeyMissing:
        return "niezgodny z kluczem (brak pliku klucza)";
    case ItemCheckResult::Unreadable:
        return "niezgodny z kluczem (nie można odczytać)";
    case ItemCheckResult::InProgress:
        return "w toku (raport jeszcze bez klucza)";
    }
    return "";
}

// One fixed lower-case English word per result; an empty string for a value outside the enum.
std::string_view CheckResultWord(ItemCheckResult result) {
    switch (result) {
    case ItemCheckResult::Authentic:
        return "authentic";
    case ItemCheckResult::Changed:
        return "changed";
    case ItemCheckResult::KeyMissing:
        return "key-missing";
    case ItemCheckResult::Unreadable:
        return "unreadable";
    case ItemCheckResult::InProgress:
        return "in-progress";
    }
    return "";
}

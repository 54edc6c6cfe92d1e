#include "archive/archive_audit.h"

#include "archive/TBlowfish_cipher_class.h"
#include "archive/THashManager.h"
#include "archive/archive_listing.h"
#include "archive/archive_lock.h"
#include "archive/archive_names.h"
#include "archive/key_files.h"
#include "archive/reserved_names.h"
#include "common/text.h"
#include "platform/file_sync.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string FourDigits(unsigned n) {
    char text[16];
    std::snprintf(text, sizeof text, "%.4u", n);
    return text;
}

bool LessIgnoreCase(const std::string& a, const std::string& b) {
    return AsciiLower(a) < AsciiLower(b);
}

// The entries of one folder, with lookup of file names regardless of case and
// a record of which files have been accounted for.
class FolderListing {
  public:
    explicit FolderListing(fs::path folder) : fFolder(std::move(folder)) {
        // The listing skips a folder it cannot open; the auditor must not take
        // that for an empty folder, so the folder is opened here first.
        std::error_code ec;
        fs::directory_iterator probe(fFolder, ec);
        if (ec) {
            fError = ec.message();
            return;
        }
        // Every entry, dot names included: a folder named ".. _12345678.001"
        // is a disk folder too. Links and special files are only looked at,
        // never followed or opened.
        std::vector<std::string> names;
        for (const fs::directory_iterator end; probe != end; probe.increment(ec)) {
            if (ec) break;
            std::string name = probe->path().filename().string();
            if (name != kArchiveLockName) names.push_back(std::move(name));
        }
        if (ec) {
            fError = ec.message();
            return;
        }
        std::sort(names.begin(), names.end(), LessIgnoreCase);
        for (auto& name : names) {
            std::error_code ec;
            const fs::file_status status = fs::symlink_status(fFolder / name, ec);
            if (fs::is_directory(status))
                fFolders.push_back(std::move(name));
            else if (fs::is_regular_file(status)) {
                fByLower.emplace(AsciiLower(name), name); // the first of names equal but for case wins
                fFiles.push_back(std::move(name));
            } else {
                fOthers.push_back({std::move(name), fs::is_symlink(status)});
            }
        }
    }

    struct OtherEntry {
        std::string Name;
        bool Link;
    };

    const fs::path& Folder() const { return fFolder; }
    // Why the folder could not be listed; empty when it could.
    const std::string& Error() const { return fError; }
    const std::vector<std::string>& Files() const { return fFiles; }
    const std::vector<std::string>& Folders() const { return fFolders; }
    // Entries that are neither folders nor regular files.
    const std::vector<OtherEntry>& Others() const { return fOthers; }

    // The file of that name (case ignored), or nullptr.
    const std::string* Find(std::string_view name) const {
        const auto it = fByLower.find(AsciiLower(name));
        return it == fByLower.end() ? nullptr : &it->second;
    }
    void MarkUsed(const std::string& name) { fUsed.insert(name); }
    bool Used(const std::string& name) const { return fUsed.count(name) != 0; }

  private:
    fs::path fFolder;
    std::string fError;
    std::vector<std::string> fFiles;
    std::vector<std::string> fFolders;
    std::vector<OtherEntry> fOthers;
    std::map<std::string, std::string> fByLower;
    std::set<std::string> fUsed;
};

struct StoredReport {
    unsigned Number = 0;
    fs::path Path;
    std::optional<TSha1Digest> Digest; // empty when the file could not be read
};

class Auditor {
  public:
    explicit Auditor(const fs::path& archiveDir) : fArchiveDir(archiveDir) {}

    AuditResult Run() {
        FolderListing root = List(fArchiveDir);
        for (const auto& name : root.Files())
            if (IsRootReportName(name)) CheckPair(root, name, KeyFileOf(name), false);
        for (const auto& name : root.Folders()) {
            if (IsLeftover(root.Folder(), name)) continue;
            if (IsDiskFolderName(name))
                AuditDisk(root.Folder() / name, name);
            else
                Add(AuditSeverity::Note, "UNKNOWN", root.Folder() / name,
                    "folder is not a disk folder, not checked");
        }
        ReportLeftovers(root, IsRootKeyName);
        return std::move(fResult);
    }

    AuditResult RunDisk(const fs::path& diskDir) {
        AuditDisk(diskDir, diskDir.filename().string());
        return std::move(fResult);
    }

  private:
    fs::path fArchiveDir;
    AuditResult fResult;
    THashManager fHash; // our own: the shared one serves the link's jobs
    std::size_t fUnreadableFolders = 0;

    void Add(AuditSeverity severity, std::string kind, const fs::path& path, std::string what) {
        fResult.Findings.push_back({severity, std::move(kind), path, std::move(what)});
    }
    void Problem(std::string kind, const fs::path& path, std::string what) {
        Add(AuditSeverity::Problem, std::move(kind), path, std::move(what));
    }

    // A listing of `folder`; an unreadable folder is a problem, and its
    // listing is empty.
    FolderListing List(const fs::path& folder) {
        FolderListing listing(folder);
        if (!listing.Error().empty()) {
            ++fUnreadableFolders;
            Problem("ERROR", folder, "folder cannot be read: " + listing.Error());
        }
        // Below the archive there are only folders and regular files: a link
        // could lead a writer out of the archive, and neither is an archive item.
        for (const auto& other : listing.Others()) {
            ++fResult.Items;
            Problem("NOT_REGULAR", folder / other.Name,
                    other.Link ? "symbolic link, not followed" : "not a regular file or folder, not opened");
        }
        return listing;
    }

    // A staging or retired folder of a copy that was cut off: the place it
    // stood for may hold an incomplete or no copy. The next copy removes it.
    bool IsLeftover(const fs::path& folder, const std::string& name) {
        if (!IsCopyLeftoverName(name)) return false;
        ++fResult.Items;
        Problem("LEFTOVER", folder / name, "left by a copy that was cut off (the next copy removes it)");
        return true;
    }

    std::optional<TSha1Digest> Hash(const fs::path& path) {
        try {
            return fHash.HashFile(path, true); // never through a link, never a special file
        } catch (const std::exception& e) {
            Problem("ERROR", path, std::string("cannot be read: ") + e.what());
            return std::nullopt;
        }
    }

    // Checks the key file's size and its decoded digest against `digest`;
    // a problem is reported against `item` (mismatch) or the key file (size).
    bool KeyMatches(const fs::path& key, const TSha1Digest& digest, const fs::path& item,
                    const std::string& mismatch) {
        KeyCheck check;
        try {
            check = CheckKeyFile(key, digest, SharedCipher());
        } catch (const std::exception& e) {
            Problem("ERROR", key, std::string("cannot be read: ") + e.what());
            return false;
        }
        switch (check) {
        case KeyCheck::Match:
            return true;
        case KeyCheck::ShortKey:
        case KeyCheck::LongKey: {
            std::error_code ec;
            const auto size = fs::file_size(key, ec);
            Problem(check == KeyCheck::ShortKey ? "SHORT_KEY" : "LONG_KEY", key,
                    "key file has " + (ec ? std::string("a wrong number of") : std::to_string(size)) +
                        " bytes, not " + std::to_string(kKeyFileSize));
            return false;
        }
        case KeyCheck::Mismatch:
            break;
        }
        Problem("MISMATCH", item, mismatch);
        return false;
    }

    // One item and its key file in `folder`. Returns the item's digest when
    // it could be read (the disk key needs it whatever its key file says).
    std::optional<TSha1Digest> CheckPair(FolderListing& folder, const std::string& name,
                                         const std::string& keyName, bool transient) {
        folder.MarkUsed(name);
        const fs::path item = folder.Folder() / name;
        const std::string* key = folder.Find(keyName);
        if (key != nullptr) folder.MarkUsed(*key);
        if (key == nullptr && transient) {
            Add(AuditSeverity::Note, "PART", item,
                "part file without key file (transient: removed when the disk is closed)");
            return std::nullopt;
        }
        ++fResult.Items;
        const auto digest = Hash(item);
        if (!digest) return std::nullopt;
        if (key == nullptr)
            Problem("NO_KEY", item, "key file " + keyName + " is missing");
        else if (KeyMatches(folder.Folder() / *key, *digest, item, "digest differs from its key file"))
            ++fResult.ItemsOk;
        return digest;
    }

    // Files nobody claimed: key files of a known shape lost their item, the
    // rest are not archive files.
    void ReportLeftovers(const FolderListing& folder,
                         const std::function<bool(std::string_view)>& isKeyName) {
        for (const auto& name : folder.Files()) {
            // The temporary file of an atomic write is no archive file (the
            // next opening of the disk removes a crash's leftover).
            if (folder.Used(name) || IsAtomicWriteTemporary(name)) continue;
            if (isKeyName(name)) {
                ++fResult.Items;
                Problem("NO_ITEM", folder.Folder() / name, "key file without its item");
            } else {
                Add(AuditSeverity::Note, "UNKNOWN", folder.Folder() / name,
                    "not an archive file, not checked");
            }
        }
    }

    void AuditDisk(const fs::path& diskDir, const std::string& diskName) {
        FolderListing disk = List(diskDir);
        const std::string diskKeyName = DiskKeyFileNameOf(diskName);
        const std::string* diskKey = disk.Find(diskKeyName);
        if (diskKey != nullptr) disk.MarkUsed(*diskKey);

        for (const auto& name : disk.Files()) {
            if (disk.Used(name)) continue;
            if (IsReportName(name))
                CheckPair(disk, name, KeyFileOf(name), true); // part file or 9999.txt
            else if (IsLabelName(name))
                CheckPair(disk, name, LabelKeyFileName(name), false);
        }

        std::vector<StoredReport> stored;
        const std::size_t unreadableBefore = fUnreadableFolders;
        for (const auto& year : disk.Folders()) {
            if (IsLeftover(diskDir, year)) continue;
            if (IsYearFolderName(year))
                AuditYear(diskDir / year, year, stored);
            else
                Add(AuditSeverity::Note, "UNKNOWN", diskDir / year,
                    "folder is not a year folder, not checked");
        }
        ReportLeftovers(disk, [](std::string_view n) { return IsReportKeyName(n) || IsLabelKeyName(n); });

        if (diskKey == nullptr)
            Add(AuditSeverity::Note, "NO_DISK_KEY", diskDir,
                "no disk key file " + diskKeyName + " (the disk has not been closed)");
        else if (fUnreadableFolders != unreadableBefore) {
            ++fResult.Items;
            Problem("INCOMPLETE", diskDir / *diskKey,
                    "disk key cannot be checked: a folder of the disk cannot be read");
        } else
            CheckDiskKey(diskDir / *diskKey, stored);
    }

    void AuditYear(const fs::path& yearDir, const std::string& year, std::vector<StoredReport>& stored) {
        FolderListing years = List(yearDir);
        for (const auto& month : years.Folders()) {
            if (!IsMonthFolderName(month)) {
                Add(AuditSeverity::Note, "UNKNOWN", yearDir / month,
                    "folder is not a month folder, not checked");
                continue;
            }
            FolderListing months = List(yearDir / month);
            for (const auto& day : months.Folders()) {
                if (IsDayFolderName(year, month, day))
                    AuditDay(months.Folder() / day, stored);
                else
                    Add(AuditSeverity::Note, "UNKNOWN", months.Folder() / day,
                        "folder is not a day folder, not checked");
            }
            ReportLeftovers(months, [](std::string_view) { return false; });
        }
        ReportLeftovers(years, [](std::string_view) { return false; });
    }

    void AuditDay(const fs::path& dayDir, std::vector<StoredReport>& stored) {
        FolderListing day = List(dayDir);
        for (const auto& name : day.Files()) {
            if (!IsReportName(name) || day.Used(name)) continue;
            auto digest = CheckPair(day, name, KeyFileOf(name), false);
            const unsigned number = ReportNumberOf(name);
            if (number != 9999)
                stored.push_back({number, dayDir / name, digest}); // 9999 is outside any range
        }
        ReportLeftovers(day, IsReportKeyName);
        for (const auto& name : day.Folders())
            Add(AuditSeverity::Note, "UNKNOWN", dayDir / name, "folder inside a day folder, not checked");
    }

    void CheckDiskKey(const fs::path& diskKey, const std::vector<StoredReport>& stored) {
        ++fResult.Items;
        // The first report of each number in path order, as the disk key job takes it.
        std::map<unsigned, const StoredReport*> byNumber;
        for (const auto& report : stored) {
            const auto [it, fresh] = byNumber.emplace(report.Number, &report);
            if (!fresh)
                Add(AuditSeverity::Warning, "DUPLICATE", report.Path,
                    "report " + FourDigits(report.Number) + " is also stored at " +
                        it->second->Path.string() + "; the disk key covers that one");
        }

        std::string range = "no reports";
        std::vector<std::uint8_t> digests;
        if (!byNumber.empty()) {
            const unsigned first = byNumber.begin()->first;
            const unsigned last = byNumber.rbegin()->first;
            range = "reports " + FourDigits(first) + ".." + FourDigits(last);
            std::vector<unsigned> missing;
            for (unsigned n = first; n <= last; ++n)
                if (byNumber.count(n) == 0) missing.push_back(n);
            if (!missing.empty()) {
                std::string list;
                for (std::size_t i = 0; i < missing.size() && i < 10; ++i)
                    list += (i ? ", " : "") + FourDigits(missing[i]);
                if (missing.size() > 10) list += " and " + std::to_string(missing.size() - 10) + " more";
                Problem("INCOMPLETE", diskKey, "disk key cannot be checked: " + range + " lack " + list);
                return;
            }
            for (const auto& [n, report] : byNumber) {
                if (!report->Digest) {
                    Problem("ERROR", diskKey,
                            "disk key cannot be checked: report " + FourDigits(n) + " cannot be read");
                    return;
                }
                digests.insert(digests.end(), report->Digest->begin(), report->Digest->end());
            }
        }
        const TSha1Digest diskDigest = fHash.HashBytes(digests.data(), digests.size());
        if (KeyMatches(diskKey, diskDigest, diskKey,
                       "disk digest of " + range + " differs from the disk key file"))
            ++fResult.ItemsOk;
    }
};

std::string Plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

} // namespace

std::size_t AuditResult::Count(AuditSeverity severity) const {
    return static_cast<std::size_t>(std::count_if(
        Findings.begin(), Findings.end(), [&](const AuditFinding& f) { return f.Severity == severity; }));
}

AuditResult AuditArchive(const fs::path& archiveDir) {
    std::error_code ec;
    if (!fs::is_directory(archiveDir, ec))
        throw std::invalid_argument("not a folder: " + archiveDir.string());
    return Auditor(archiveDir).Run();
}

AuditResult AuditDiskFolder(const fs::path& diskDir) {
    std::error_code ec;
    if (!fs::is_directory(diskDir, ec) || !IsDiskFolderName(diskDir.filename().string()))
        throw std::invalid_argument("not a disk folder: " + diskDir.string());
    return Auditor(diskDir.parent_path()).RunDisk(diskDir);
}

std::string FormatFinding(const AuditFinding& finding) {
    return finding.Kind + ": " + finding.Path.string() + ": " + finding.What;
}

std::string FormatSummary(const AuditResult& result) {
    std::string text = "verified " + Plural(result.Items, "item") + ": " + std::to_string(result.ItemsOk) +
                       " ok, " + Plural(result.Count(AuditSeverity::Problem), "problem");
    if (const auto warnings = result.Count(AuditSeverity::Warning))
        text += ", " + Plural(warnings, "warning");
    if (const auto notes = result.Count(AuditSeverity::Note)) text += ", " + Plural(notes, "note");
    return text;
}

#pragma once
// The auditor's check of a whole archive folder: every item the printer
// stored (root reports, stored reports, report 9999, disk labels, whole
// disks) against its key file, and every key file against its item.
//
// Rules:
//  - A key file is exactly 48 bytes; its decoded digest (bytes 0..19 of the
//    decoded second block) must equal the SHA-1 of the item.
//  - An item without its key file and a key file without its item are
//    problems, except part files and 9999.txt at the top of a disk folder:
//    they are transient (deleted when the disk is closed) and only noted.
//    When such a transient file has a key file, the pair is checked.
//  - The disk key file P_ddd.skt covers the stored reports of one range
//    first..last. The auditor takes the range from the lowest to the highest
//    report number stored in the disk's dated folders (9999 left out): the
//    disk key job refuses a range in which any report is missing, so on a
//    closed disk the stored reports form exactly that range. A gap in it means
//    a report has gone since the key was made; the disk key cannot be checked
//    then, and that is a problem (treating it as a mere warning would let a
//    deleted report pass the audit). Each report's digest is recomputed from
//    the file itself, so a report changed together with its own key file is
//    still caught by the disk key.
//  - Two stored reports with the same number: the first in path order is the
//    one the disk key covers (as the disk key job takes it); a warning.
//  - Every entry is looked at, dot names included (a printer number may
//    begin with a dot). Below the archive there are only folders and regular
//    files: a symbolic link or a special file is a problem, never followed nor
//    opened. The archive's lock file is left out.
//  - A copy's staging or retired folder (a copy cut off) is a problem.
//  - Anything else found in the tree is noted and does not fail the audit.
//  - Names are matched without regard to letter case.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

enum class AuditSeverity { Problem, Warning, Note };

struct AuditFinding {
    AuditSeverity Severity = AuditSeverity::Problem;
    // MISMATCH, SHORT_KEY, LONG_KEY, NO_KEY, NO_ITEM, INCOMPLETE, ERROR,
    // NOT_REGULAR, LEFTOVER (problems); DUPLICATE (warning); PART, NO_DISK_KEY, UNKNOWN (notes).
    std::string Kind;
    std::filesystem::path Path; // the archive folder joined with the entry's place in it
    std::string What;
};

struct AuditResult {
    std::size_t Items = 0;   // items checked: data files with or without key, orphan key files, disk keys
    std::size_t ItemsOk = 0; // items that matched their key file
    std::vector<AuditFinding> Findings; // in walk order (names sorted)

    std::size_t Count(AuditSeverity severity) const;
    bool Ok() const { return Count(AuditSeverity::Problem) == 0; }
};

// Walks `archiveDir` and checks everything in it. Read-only: nothing in the
// archive is changed. Files that cannot be read are ERROR problems; a missing
// or non-folder `archiveDir` throws std::invalid_argument.
AuditResult AuditArchive(const std::filesystem::path& archiveDir);

// The same check of one disk folder ("ABC_12345678.007", no trailing '/'):
// its part files, labels, stored reports and disk key. Throws
// std::invalid_argument when `diskDir` is not such a folder.
AuditResult AuditDiskFolder(const std::filesystem::path& diskDir);

// "<kind>: <path>: <what>"
std::string FormatFinding(const AuditFinding& finding);
// "verified 2204 items: 2203 ok, 1 problem", with ", N warnings, M notes"
// appended when there are any.
std::string FormatSummary(const AuditResult& result);

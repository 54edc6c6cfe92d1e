#pragma once
// The parameter records through which the command handlers hand work to the
// background jobs and collect their results. `Result` is the point of
// publication: a job writes all its outputs first and `Result` last (release);
// a reader loads `Result` first (acquire) and reads the outputs only when it
// is final (done, or a job-specific outcome).
#include "common/TQor_Date.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

inline constexpr std::int32_t kResultNoJob = -9999; // no job has run with the record yet
inline constexpr std::int32_t kResultRunning = -1;  // started, not finished
inline constexpr std::int32_t kResultDone = 0;      // done, outputs valid
inline constexpr std::int32_t kResultFailed = 1;    // a file operation or anything else failed
inline constexpr std::int32_t kResultOutcome2 = 2;  // no free space / digest mismatch
inline constexpr std::int32_t kResultOutcome3 = 3;  // disk key: a report of the range has no file

// Job-specific names for outcomes 2 and 3.
inline constexpr std::int32_t kResultNoSpace = kResultOutcome2;
inline constexpr std::int32_t kResultMismatch = kResultOutcome2;
inline constexpr std::int32_t kResultMissingReport = kResultOutcome3;

using TJobResult = std::atomic<std::int32_t>;

template <class Record> void PublishResult(Record& record, std::int32_t value) {
    record.Result.store(value, std::memory_order_release);
}
template <class Record> std::int32_t LoadResult(const Record& record) {
    return record.Result.load(std::memory_order_acquire);
}

// The disk wipe: empties a disk folder.
struct TthrRemoveDirectoryParams {
    TJobResult Result{kResultNoJob};
    std::string Directory; // the disk folder, with a trailing separator
    std::string
        CashRegister; // printer number with a space as its fourth character, in UTF-8 as the settings keep it
    std::int32_t DiskNumber = 0;
    std::int32_t DiskSize = 0; // megabytes (10^6 bytes) that must be free afterwards
};

// The disk label job: stores a disk label and its key file.
struct TthrDiskLabelParams {
    TJobResult Result{kResultNoJob};
    std::array<std::uint8_t, 24> EncodedKey{};
    std::array<std::uint8_t, 24> sha1Key{}; // digest and four zero bytes
    std::string FileName;                   // the label file name as the printer sent it
    std::string Text;                       // the label text, UTF-8
};

// The report key job: keys a finished report.
struct TthrReportSHA1Params {
    TJobResult Result{kResultNoJob};
    std::uint16_t FiscalReport = 0; // 0 for the root report
    TQor_Date ReportDate;
    std::array<std::uint8_t, 24> EncodedKey{};
    std::array<std::uint8_t, 20> sha1Key{};
};

// The file verification: checks a stored file against its key file.
struct TthrFileSHA1Params {
    // Starts like every other record: a poll before any verification ran must
    // not read as "verified".
    TJobResult Result{kResultNoJob};
    std::string CashRegister; // printer number as sent
    std::uint16_t DiskNumber = 0;
    std::uint16_t FiscalReport = 0; // report number, or label number when the year is 0
    TQor_Date ReportDate;
    std::uint32_t ReportLength = 0;
    std::array<std::uint8_t, 24> EncodedKey{}; // read from the key file
    std::array<std::uint8_t, 20> sha1Key{};    // the verified digest
};

// The disk key job: the digest of a whole disk.
struct TthrDiskKeyParams {
    TJobResult Result{kResultNoJob};
    std::atomic<bool> Terminate{false}; // a stop request, checked between reports
    std::string DiskDir;
    std::string CashRegister; // printer number as sent
    std::uint16_t DiskNumber = 0;
    std::uint16_t FiscalReportStart = 0;
    TQor_Date ReportDateStart;
    std::uint16_t FiscalReportEnd = 0;
    TQor_Date ReportDateEnd;
    std::uint16_t ErrorFiscalReport = 0;
    TQor_Date ErrorReportDate;
    std::uint32_t ErrorReportLength = 0;
    std::array<std::uint8_t, 20> sha1Key{}; // the disk digest
};

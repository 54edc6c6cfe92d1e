// Job 5: verify every report of a number range against its key file and
// compute the disk digest from their digests.
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "archive/job_steps.h"
#include "archive/key_files.h"
#include "archive/report_listing.h"
#include "common/folder_path.h"
#include "common/text.h"
#include "platform/system_thread.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace {

// A date the calendar knows (years 1 to 9999, as dates are converted).
bool IsConvertibleDate(const TQor_Date& d) {
    return d.Year >= 1 && d.Year <= 9999 && IsCalendarDate(d);
}

// The number its name begins with: four characters that do not read as a
// number count as 0.
int ReportNumberInPath(std::string_view path) {
    const std::size_t slash = path.find_last_of(kFolderSeparators);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::int32_t number = 0;
    if (!TryStrToInt(name.substr(0, 4), number)) number = 0;
    return number;
}

// A part of the path's YYYY/MM/DD that does not read as a number counts 0.
int NumberAt(std::string_view text, std::size_t from, std::size_t length) {
    std::int32_t number = 0;
    if (from + length > text.size() || !TryStrToInt(text.substr(from, length), number)) return 0;
    return number;
}

// The date read from the dated folders of a report path: the 10 characters
// that end 9 characters before the end ("YYYY/MM/DD" before "/NNNN.txt").
TQor_Date DateFromPath(std::string_view path) {
    if (path.size() < 19) return {};
    const std::string_view stamp = path.substr(path.size() - 19, 10);
    TQor_Date date;
    date.Year = static_cast<std::uint16_t>(NumberAt(stamp, 0, 4));
    date.Month = static_cast<std::uint8_t>(NumberAt(stamp, 5, 2));
    date.Day = static_cast<std::uint8_t>(NumberAt(stamp, 8, 2));
    return date;
}

// The key file of a listed report. The report's folders are real names from
// the listing, so the key file is opened as named and looked up with letter
// case ignored only when it is not there (one lookup less per report).
TKeyFileContents ReadKeyFileBeside(const std::string& report) {
    const std::string key = KeyFileOf(report);
    try {
        return ReadKeyFile(key, SharedCipher());
    } catch (const std::system_error&) {
        const std::string real = ResolvePath(key);
        if (real == key) throw;
        return ReadKeyFile(real, SharedCipher());
    }
}

// Reads the key files of the reports to be hashed on a thread of its own, in
// the order the job needs them, so that the 2200 small reads overlap with the
// hashing of the reports instead of adding to it.
class KeyFilePrefetch {
  public:
    explicit KeyFilePrefetch(std::vector<const std::string*> reports)
        : reports_(std::move(reports)), slots_(reports_.size()), reader_([this] { Run(); }) {}

    ~KeyFilePrefetch() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        reader_.Join();
    }

    KeyFilePrefetch(const KeyFilePrefetch&) = delete;
    KeyFilePrefetch& operator=(const KeyFilePrefetch&) = delete;

    // The key file of the i-th report; rethrows what reading it threw.
    TKeyFileContents Take(std::size_t i) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return done_ > i; });
        Slot& slot = slots_[i];
        if (slot.error) std::rethrow_exception(slot.error);
        return slot.key;
    }

  private:
    struct Slot {
        TKeyFileContents key;
        std::exception_ptr error;
    };

    void Run() {
        for (std::size_t i = 0; i < reports_.size(); ++i) {
            Slot slot;
            try {
                slot.key = ReadKeyFileBeside(*reports_[i]);
            } catch (...) {
                slot.error = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            if (stop_) return;
            slots_[i] = std::move(slot);
            ++done_;
            ready_.notify_one();
        }
    }

    std::vector<const std::string*> reports_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::size_t done_ = 0; // slots filled, in order
    bool stop_ = false;
    SystemThread reader_;
};

} // namespace

void RunDiskKeyJob(TthrDiskKeyParams& record, TJobContext& context) {
    if (!IsConvertibleDate(record.ReportDateStart) || !IsConvertibleDate(record.ReportDateEnd))
        throw std::runtime_error("invalid date in the disk key range");
    std::vector<std::string> list;
    ListReportFiles(record.DiskDir, list, record.ReportDateStart, record.ReportDateEnd);

    // The first entry (in sorted order) of each report number, found at once
    // instead of by a scan of the list per number.
    std::unordered_map<int, std::size_t> firstEntry;
    firstEntry.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        firstEntry.try_emplace(ReportNumberInPath(list[i]), i);

    // The reports the range names, up to the first number without one.
    std::vector<const std::string*> reports;
    for (int n = record.FiscalReportStart; n <= record.FiscalReportEnd; ++n) {
        const auto found = firstEntry.find(n);
        if (found == firstEntry.end()) break;
        reports.push_back(&list[found->second]);
    }
    KeyFilePrefetch keys(reports);

    std::vector<std::uint8_t> digests;
    if (record.FiscalReportEnd >= record.FiscalReportStart)
        digests.reserve(20u * (record.FiscalReportEnd - record.FiscalReportStart + 1u));
    std::size_t index = 0;
    for (int n = record.FiscalReportStart; n <= record.FiscalReportEnd; ++n, ++index) {
        // A stop asked between two reports: the record goes to the next job.
        if (context.StopRequested() || record.Terminate.load(std::memory_order_acquire)) {
            PublishResult(record, kResultFailed);
            return;
        }
        const auto found = firstEntry.find(n);
        if (found == firstEntry.end()) {
            record.ErrorFiscalReport = static_cast<std::uint16_t>(n);
            PublishResult(record, kResultMissingReport);
            return;
        }
        const std::string& entry = list[found->second];
        TSha1Digest digest;
        {
            std::lock_guard lock(SharedSHA1Lock());
            digest = SharedSHA1().HashFile(entry);
        }
        const TKeyFileContents key = keys.Take(index);
        if (!VerifyDigest(key, digest)) {
            record.ErrorFiscalReport = static_cast<std::uint16_t>(n);
            record.ErrorReportDate = DateFromPath(entry);
            record.ErrorReportLength = static_cast<std::uint32_t>(FileSizeByName(entry));
            PublishResult(record, kResultMismatch);
            return;
        }
        digests.insert(digests.end(), digest.begin(), digest.end());
    }
    {
        std::lock_guard lock(SharedSHA1Lock());
        record.sha1Key = SharedSHA1().HashBytes(digests.data(), digests.size());
    }
    PublishResult(record, kResultDone);
}

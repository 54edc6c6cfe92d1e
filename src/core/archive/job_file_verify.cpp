// Job 4: verify a stored file (report, root report or disk label) against its
// key file.
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "archive/job_steps.h"
#include "archive/key_files.h"
#include "settings/TQor_Params_class.h"

#include <mutex>
#include <stdexcept>
#include <string>

namespace {

struct DataAndKey {
    std::string Data, Key;
};

// A year of 0 selects a disk label by its number. A report number of 0 selects the printer's root
// report. Any other record selects the report file in the disk's dated folder. Both kinds of
// report take the key file that KeyFileOf names beside them.
DataAndKey ChooseFiles(const TthrFileSHA1Params& record, const std::string& archiveDir) {
    const std::string diskDir = DiskFolderPath(archiveDir, record.CashRegister, record.DiskNumber);
    if (record.ReportDate.Year == 0) { // a disk label; FiscalReport is its number
        const LabelNames names = VerifyLabelNames(record.FiscalReport);
        return {diskDir + names.Text, diskDir + names.Key};
    }
    if (record.FiscalReport == 0) {
        const std::string data = RootReportPath(archiveDir, record.CashRegister);
        return {data, KeyFileOf(data)};
    }
    const std::string data =
        DatedFolderPath(diskDir, record.ReportDate) + ReportFileName(record.FiscalReport);
    return {data, KeyFileOf(data)};
}

} // namespace

void RunFileVerifyJob(TthrFileSHA1Params& record, TJobContext& context) {
    // The poll reply built from the record carries the number in this form.
    if (record.CashRegister.size() < 4) throw std::runtime_error("printer number too short");
    record.CashRegister = PrinterInNameForm(record.CashRegister);

    // The archive folder is copied under the settings lock so that hashing and reading run without
    // holding it.
    std::string archiveDir;
    {
        std::lock_guard lock(context.Params.SettingsLock);
        archiveDir = context.Params.FArchiveDir;
    }
    if (archiveDir.empty()) throw std::runtime_error("no archive folder");
    const DataAndKey files = ChooseFiles(record, archiveDir);

    const TSha1Digest& digest = context.OwnSha1.HashFile(ResolvePath(files.Data));
    // A missing key file throws here. The exception is left to the caller's guard, which publishes
    // Result 1.
    const TKeyFileContents key = ReadKeyFile(ResolvePath(files.Key), context.OwnCipher);
    // The printer key is stored before the verdict, so a mismatch reply carries it too.
    record.EncodedKey = key.PrinterKey;
    if (!VerifyDigest(key, digest)) {
        PublishResult(record, kResultMismatch);
        return;
    }
    // Only the first 20 decoded bytes are the digest. Bytes 20..23 are the zero padding, and they
    // do not fit the 20-byte sha1Key.
    std::copy(key.DecodedDigest.begin(), key.DecodedDigest.begin() + 20, record.sha1Key.begin());
    PublishResult(record, kResultDone);
}

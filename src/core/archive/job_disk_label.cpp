// Job 2: write the disk label file and its key file.
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "archive/job_file_io.h"
#include "archive/job_steps.h"
#include "archive/key_files.h"
#include "common/text.h"
#include "settings/TQor_Params_class.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>

void RunDiskLabelJob(TthrDiskLabelParams& record, TJobContext& context) {
    std::string diskDir, archiveDir;
    {
        std::lock_guard lock(context.Params.SettingsLock);
        diskDir = context.Params.fCurrentDiskDir;
        archiveDir = context.Params.FArchiveDir;
    }
    // With no current disk the names below would land outside the archive.
    if (diskDir.empty()) throw std::runtime_error("no current disk folder for the label");
    // Both names are checked: a label name that is not one cannot leave the disk folder.
    const std::string labelPath = diskDir + LabelFileName(record.FileName);
    const std::string keyPath = diskDir + LabelKeyFileName(record.FileName);

    const std::string text = Utf8ToAnsi(record.Text); // exactly the bytes the label file receives
    TSha1Digest digest;
    {
        std::lock_guard lock(SharedSHA1Lock());
        digest = SharedSHA1().HashBytes(text.data(), text.size());
    }
    record.sha1Key.fill(0);
    std::copy(digest.begin(), digest.end(), record.sha1Key.begin());
    const TKeyBlock encoded = EncodeDigest(digest, context.OwnCipher);

    WriteDataFile(ResolveBelowArchive(archiveDir, labelPath), text);
    WriteKeyFile(ResolveBelowArchive(archiveDir, keyPath), record.EncodedKey, encoded);
    PublishResult(record, kResultDone);
}

#pragma once
// A temporary archive folder with its settings object, and helpers that lay
// out reports and key files as the printer's commands would leave them.
#include "archive/THashManager.h"
#include "archive/TThreadFunc.h"
#include "archive/key_files.h"
#include "archive/key_records.h"
#include "common/folder_path.h"
#include "printer_number.h"
#include "settings/TQor_Params_class.h"

#include "temp_settings.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

inline TSha1Digest Sha1Of(const std::string& bytes) {
    THashManager h;
    return h.HashBytes(bytes.data(), bytes.size());
}

// A printer key whose bytes differ per item, so a mix-up shows.
inline TKeyBlock PrinterKey(std::uint8_t tag) {
    TKeyBlock k;
    for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<std::uint8_t>(tag * 31 + i * 7);
    return k;
}

// Writes a text file and a matching key file beside it (".txt" -> ".skt").
inline void WriteKeyedFile(const std::filesystem::path& text, const std::string& bytes,
                           std::uint8_t keyTag = 1) {
    WriteText(text, bytes);
    std::filesystem::path key = text;
    key.replace_extension(".skt");
    WriteKeyFile(key, PrinterKey(keyTag), EncodeDigest(Sha1Of(bytes), SharedCipher()));
}

// The digest stored in a key file (decoded bytes 0..19).
inline TSha1Digest StoredDigest(const std::filesystem::path& key) {
    const TKeyFileContents contents = ReadKeyFile(key, SharedCipher());
    TSha1Digest d{};
    std::copy(contents.DecodedDigest.begin(), contents.DecodedDigest.begin() + 20, d.begin());
    return d;
}

class JobTest : public ::testing::Test {
  protected:
    JobTest() : params(settings.Env()) {
        archive = settings.ArchiveFolderText();
        diskDir = archive + "ABC_12345678.007" + kFolderSeparator;
    }

    // A path below the disk folder, given with '/', as the archive forms it:
    // with the system's own separator.
    std::string BelowDisk(std::string below) const {
        std::replace(below.begin(), below.end(), '/', kFolderSeparator);
        return diskDir + below;
    }

    // Runs a job to its end and returns its Result.
    template <class Record> std::int32_t Run(Record& record) {
        auto job = TThreadFunc::Start(record, params);
        EXPECT_TRUE(job->WaitFor());
        return LoadResult(record);
    }

    TempSettings settings;
    const TempDir& temp = settings.Folder();
    TQor_Params params;
    std::string archive;
    std::string diskDir;
};

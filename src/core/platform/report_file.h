#pragma once
// The open current report file (the archiver's report stream): created or
// reopened, appended to block by block and pushed to the disk after every
// block, because the printer may lose power between two blocks and the PC
// with it.
//
// Sharing: on Windows the file is held so that others may read but not
// write it. Linux has no such share-mode lock; other programs can write the
// file while it is open (nothing in this program does).
//
// Failures throw std::system_error.
#include <cstddef>
#include <cstdint>
#include <string>

class TReportFile {
public:
    enum class Mode {
        CreateEmpty, // create, or empty an existing file
        OpenOrCreate // reopen an existing file at its end, or create it
    };

    TReportFile(const std::string& path, Mode mode);
    ~TReportFile();
    TReportFile(const TReportFile&) = delete;
    TReportFile& operator=(const TReportFile&) = delete;

    // Appends the bytes at the end of the file and flushes them to the disk.
    void Append(const void* bytes, std::size_t count);
    // The current size of the file in bytes.
    std::int64_t Size() const;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

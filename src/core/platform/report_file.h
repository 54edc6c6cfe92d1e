#pragma once
// The open current report file (the archiver's report stream): created or
// reopened and appended to block by block.
//
// A part file (part mode) is reopened by a restarted archiver and the printer
// goes on appending to it, so each of its blocks is pushed to the disk before
// the printer is told it is stored: the printer may lose power between two
// blocks and the PC with it. Any other report file cannot be continued after a
// restart (the printer sends the whole report again, which empties it), so its
// blocks are not flushed one by one: the report key job flushes the finished
// file before it writes the key. A flush per block costs milliseconds on a
// disk, far more than receiving the block.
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

    // `flushEveryAppend`: push each appended block to the disk (part files).
    TReportFile(const std::string& path, Mode mode, bool flushEveryAppend);
    ~TReportFile();
    TReportFile(const TReportFile&) = delete;
    TReportFile& operator=(const TReportFile&) = delete;

    // Appends the bytes at the end of the file (and flushes them to the disk
    // when the file was opened so).
    void Append(const void* bytes, std::size_t count);
    // The current size of the file in bytes.
    std::int64_t Size() const;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
    bool flushEveryAppend_;
};

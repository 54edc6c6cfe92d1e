#pragma once
// The report stream: the open current report file (fRepStream), or none. The
// archiver owns it; the disk commands reopen it (OpenPartFile, also at the
// archiver's creation), the report commands create, fill and close it, and the
// copy tools close and reopen it around a copy. Every use is under the link lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TQor_Params;
class TReportFile;

class TReportStream {
  public:
    explicit TReportStream(TQor_Params& aParams);
    ~TReportStream();
    TReportStream(const TReportStream&) = delete;
    TReportStream& operator=(const TReportStream&) = delete;

    // Closes the open current report file, if any.
    void ClosePartFile();
    // ClosePartFile, then, in part mode with a current report file named in the
    // settings, reopens that file at its end (creating it when missing). Errors
    // reach the caller; the stream then stays closed.
    void OpenPartFile();
    // Closes the open file and creates `resolvedPath` empty in its place
    // (command 3); a part file pushes every block to the disk.
    void CreateReportFile(const std::string& resolvedPath, bool partFile);

    bool IsOpen() const { return fRepStream != nullptr; }
    // The open file's path; empty when none is open.
    std::string Path() const;
    // The open file's size; throws when none is open.
    std::int64_t Size() const;
    // Appends to the open file; throws when none is open.
    void Append(const void* bytes, std::size_t count);

  private:
    TQor_Params& fParams;
    std::unique_ptr<TReportFile> fRepStream;
};

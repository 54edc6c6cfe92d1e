#pragma once
// The archiver's report stream (the report file it holds open for appending)
// as the copy tools see it: closed before a disk folder is copied and reopened
// afterwards, so that a copy never reads a file that is being appended to and
// the archiver never writes into a folder that is being replaced.
//
// "Part file" names a file on disk (a report still arriving, NNNN.txt at the
// top of a disk folder); the open handle to the current report is the report
// stream. The two methods keep the archiver's own names, OpenPartFile and
// ClosePartFile.
class ReportStreamControl {
  public:
    virtual ~ReportStreamControl() = default;
    // Both are called without any lock held; the implementation serialises
    // them with the link (the archiver takes its link lock). OpenPartFile
    // throws when the current report file cannot be opened or created.
    virtual void ClosePartFile() = 0;
    virtual void OpenPartFile() = 0;
};

// For programs that run no archiver: nothing is open, nothing to reopen.
class NoReportStream final : public ReportStreamControl {
  public:
    void ClosePartFile() override {}
    void OpenPartFile() override {}
};

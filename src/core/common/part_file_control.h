#pragma once
// The archiver's open report file as the copy tools see it: closed before a
// disk folder is copied and reopened afterwards, so that a copy never reads a
// file that is being appended to and the archiver never writes into a folder
// that is being replaced.
class PartFileControl {
  public:
    virtual ~PartFileControl() = default;
    // Both are called without any lock held; the implementation serialises
    // them with the link (the archiver takes its link lock). OpenPartFile
    // throws when the part file cannot be opened or created.
    virtual void ClosePartFile() = 0;
    virtual void OpenPartFile() = 0;
};

// For programs that run no archiver: nothing is open, nothing to reopen.
class NoPartFile final : public PartFileControl {
  public:
    void ClosePartFile() override {}
    void OpenPartFile() override {}
};

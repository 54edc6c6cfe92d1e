#pragma once
// What the core asks of a person. The tray application implements it with
// message boxes and a progress dialog; the command-line programs with stderr
// lines, a --yes switch and a progress line. The core never talks to a
// terminal or a window itself.
#include <cstdint>
#include <string>

// Where a folder copy stands: the file just copied, files and bytes done so far
// and in all.
struct CopyProgressInfo {
    std::string File;
    std::uint64_t FilesDone = 0;
    std::uint64_t FilesTotal = 0;
    std::uint64_t BytesDone = 0;
    std::uint64_t BytesTotal = 0;
};

class UserInterface {
  public:
    virtual ~UserInterface() = default;

    // A modal error message (error icon, one "OK" button) with a fixed text.
    virtual void ShowError(const std::string& text) = 0;

    // A yes/no question before something that cannot be undone.
    virtual bool Confirm(const std::string& text) = 0;

    // Progress of a long operation; `total` 0 means unknown. Returns false when
    // the person asked to cancel.
    virtual bool Progress(const std::string& what, std::uint64_t done, std::uint64_t total) = 0;

    // Progress of a folder copy, told after each file. Returns false when the
    // person asked to cancel; the copy then stops before the next file. By
    // default the files are counted through Progress.
    virtual bool CopyProgress(const CopyProgressInfo& p) {
        return Progress(p.File, p.FilesDone, p.FilesTotal);
    }

    // Lets pending user-interface events run during a long listing.
    virtual void ProcessEvents() {}
};

// A user interface for unattended use: errors are kept, confirmations answered
// by a fixed choice, progress ignored. Tests and background jobs use it.
class SilentUserInterface : public UserInterface {
  public:
    explicit SilentUserInterface(bool answer = true) : answer_(answer) {}
    void ShowError(const std::string& text) override { errors += text + '\n'; }
    bool Confirm(const std::string&) override { return answer_; }
    bool Progress(const std::string&, std::uint64_t, std::uint64_t) override { return true; }

    std::string errors;

  private:
    bool answer_;
};

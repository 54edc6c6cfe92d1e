#pragma once
// The command line's side of the core's UserInterface: each error one line on
// stderr, a confirmation answered by --yes (else asked on stdin when that is
// a terminal, else refused), progress as one stderr line rewritten in place
// when stderr is a terminal (nothing otherwise: a log file gets no
// carriage-return clutter).
#include "common/user_interface.h"

#include <iosfwd>

class CliUserInterface : public UserInterface {
  public:
    // `assumeYes`: --yes was given. `interactive`: stdin is a terminal, so a
    // person can answer questions on it.
    // `progressLine`: err is a terminal, where progress is one line rewritten
    // in place (carriage return and the erase-to-end sequence).
    CliUserInterface(bool assumeYes, bool interactive, std::istream& in, std::ostream& err,
                     bool progressLine = false);
    // The program's own streams; interactive when stdin is a terminal.
    explicit CliUserInterface(bool assumeYes);
    ~CliUserInterface() override;

    void ShowError(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool Progress(const std::string& what, std::uint64_t done, std::uint64_t total) override;
    bool CopyProgress(const CopyProgressInfo& p) override;

    int ErrorCount() const { return errors_; }

  private:
    // Ends an open progress line so that the next output starts on its own.
    void EndProgressLine();

    bool assumeYes_;
    bool interactive_;
    std::istream& in_;
    std::ostream& err_;
    // Rewrites the progress line with `text`.
    void ShowProgressLine(const std::string& text);

    bool progressLine_;
    bool progressOpen_ = false;
    int errors_ = 0;
};

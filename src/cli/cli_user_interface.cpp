/*
 * Writes the command line's errors, questions and progress to the error stream. An open progress
 * line is closed with a newline before any error, any question and at destruction, so that other
 * text never starts in the middle of it. Progress is written only when it was asked for as a
 * terminal line, and questions go to the input stream only when it is interactive.
 */
#include "cli_user_interface.h"

#include "common/text.h"
#include "platform/terminal.h"

#include <cstdio>
#include <iostream>
#include <string>

CliUserInterface::CliUserInterface(bool assumeYes, bool interactive, std::istream& in, std::ostream& err,
                                   bool progressLine)
    : assumeYes_(assumeYes), interactive_(interactive), in_(in), err_(err), progressLine_(progressLine) {}

// Progress is drawn only when stderr is a terminal, so output sent to a file stays free of
// carriage returns.
CliUserInterface::CliUserInterface(bool assumeYes)
    : CliUserInterface(assumeYes, StdinIsTerminal(), std::cin, std::cerr, StderrIsTerminal()) {}

CliUserInterface::~CliUserInterface() {
    EndProgressLine();
}

void CliUserInterface::EndProgressLine() {
    if (!progressOpen_) return;
    err_ << '\n' << std::flush;
    progressOpen_ = false;
}

void CliUserInterface::ShowError(const std::string& text) {
    EndProgressLine();
    // One line per error, whatever line breaks the message holds.
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    err_ << "brantovel-cli: " << line << '\n' << std::flush;
    // Counted, so that a caller can fail the command when an error was shown even if the operation
    // reported success.
    ++errors_;
}

bool CliUserInterface::Confirm(const std::string& text) {
    EndProgressLine();
    if (assumeYes_) return true;
    if (!interactive_) {
        err_ << "brantovel-cli: " << text << " - no (--yes not given)\n" << std::flush;
        return false;
    }
    err_ << text << " [t/N] " << std::flush;
    std::string answer;
    // End of input counts as no, and so does an empty line. Only t, tak, y or yes, lowercased by
    // AsciiLower, counts as yes.
    if (!std::getline(in_, answer)) return false;
    const std::string a = AsciiLower(answer);
    return a == "t" || a == "tak" || a == "y" || a == "yes";
}

void CliUserInterface::ShowProgressLine(const std::string& text) {
    if (!progressLine_) return;
    // The carriage return goes back to column 0, then ESC [K erases the rest of the earlier,
    // possibly longer, text.
    err_ << "\r\x1b[K" << text << std::flush;
    progressOpen_ = true;
}

bool CliUserInterface::Progress(const std::string& what, std::uint64_t done, std::uint64_t total) {
    std::string text = std::to_string(done);
    // A total of 0 means the total is unknown: done 3, total 10, what "files" shows "3/10 files",
    // while total 0 shows "3 files".
    if (total != 0) text += '/' + std::to_string(total);
    ShowProgressLine(text + ' ' + what);
    return true;
}

bool CliUserInterface::CopyProgress(const CopyProgressInfo& p) {
    char sizes[64];
    // 1e6 bytes per MB, one decimal: 2500000 of 10000000 bytes shows 2.5/10.0 MB.
    std::snprintf(sizes, sizeof sizes, "%.1f/%.1f MB", static_cast<double>(p.BytesDone) / 1e6,
                  static_cast<double>(p.BytesTotal) / 1e6);
    ShowProgressLine(std::to_string(p.FilesDone) + '/' + std::to_string(p.FilesTotal) + " files, " + sizes +
                     ": " + p.File);
    return true;
}

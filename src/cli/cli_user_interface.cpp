#include "cli_user_interface.h"

#include "common/text.h"

#include <unistd.h>

#include <iostream>
#include <string>

CliUserInterface::CliUserInterface(bool assumeYes, bool interactive, std::istream& in, std::ostream& err,
                                   bool eraseLine)
    : assumeYes_(assumeYes), interactive_(interactive), in_(in), err_(err), eraseLine_(eraseLine) {}

CliUserInterface::CliUserInterface(bool assumeYes)
    : CliUserInterface(assumeYes, ::isatty(STDIN_FILENO) == 1, std::cin, std::cerr,
                       ::isatty(STDERR_FILENO) == 1) {}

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
    if (!std::getline(in_, answer)) return false;
    const std::string a = AsciiLower(answer);
    return a == "t" || a == "tak" || a == "y" || a == "yes";
}

bool CliUserInterface::Progress(const std::string& what, std::uint64_t done, std::uint64_t total) {
    // "\r" (and on a terminal the erase-to-end sequence) keeps the progress on one line.
    err_ << '\r';
    if (eraseLine_) err_ << "\x1b[K";
    err_ << done;
    if (total != 0) err_ << '/' << total;
    err_ << ' ' << what << std::flush;
    progressOpen_ = true;
    return true;
}

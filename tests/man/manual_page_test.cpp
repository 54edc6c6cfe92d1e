// The manual pages follow the programs: every option that a program's --help
// lists, and every option of each of its commands, is described on its page.
#include "child_process.h"
#include "temp_dir.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one --help text lists.
struct HelpListing {
    std::vector<std::string> Options;  // "--port", "-q", ...
    std::vector<std::string> Commands; // subcommands, "run", "verify", ...
};

// Reads a --help text: an option line starts with two spaces and its names,
// joined by commas ("-q,--quiet"), before its type and description; a command
// line in the "Subcommands:" section starts with two spaces and the command's
// name. Description lines carried over are indented further and are not read.
HelpListing ParseHelp(const std::string& help) {
    HelpListing listing;
    std::istringstream in(help);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != ' ' && line.back() == ':') {
            section = line;
            continue;
        }
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
        const std::string first = line.substr(2, line.find(' ', 2) - 2);
        if (first[0] == '-') {
            std::istringstream names(first);
            for (std::string name; std::getline(names, name, ',');)
                if (name.size() > 1 && name[0] == '-') listing.Options.push_back(name);
        } else if (section.find("ubcommand") != std::string::npos) {
            listing.Commands.push_back(first);
        }
    }
    return listing;
}

// The page's source with the roff escapes of a dash and a backslash undone.
std::string PageText(const std::string& roff) {
    std::string text;
    for (std::size_t i = 0; i < roff.size(); ++i) {
        if (roff[i] == '\\' && i + 1 < roff.size() && (roff[i + 1] == '-' || roff[i + 1] == 'e')) {
            text += roff[i + 1] == '-' ? '-' : '\\';
            ++i;
        } else {
            text += roff[i];
        }
    }
    return text;
}

// The page's sections and subsections by heading (".SH OPTIONS" -> "OPTIONS",
// ".SS run" -> "run"), each with its text up to the next heading.
std::map<std::string, std::string> Sections(const std::string& page) {
    std::map<std::string, std::string> sections;
    std::istringstream in(page);
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind(".SH ", 0) == 0 || line.rfind(".SS ", 0) == 0) {
            current = line.substr(4);
            if (current.size() >= 2 && current.front() == '"' && current.back() == '"')
                current = current.substr(1, current.size() - 2);
            continue;
        }
        sections[current] += line + '\n';
    }
    return sections;
}

// Whether `text` names `option` as a whole word ("--port" is not in "--port-speed").
bool Names(const std::string& text, const std::string& option) {
    auto isNamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
    for (auto at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
        const bool startsWord = at == 0 || !isNamePart(text[at - 1]);
        const std::size_t after = at + option.size();
        if (startsWord && (after == text.size() || !isNamePart(text[after]))) return true;
    }
    return false;
}

// The options of `help` (and of its commands' helps) that the page leaves out,
// as "--trace" or "run --trace". A global option may be described under OPTIONS;
// a command's option under the command's subsection or, when the command shares
// it with the program, under OPTIONS.
std::vector<std::string> MissingFromPage(const std::string& help,
                                         const std::map<std::string, std::string>& commandHelps,
                                         const std::string& pageRoff) {
    auto sections = Sections(PageText(pageRoff));
    const std::string& global = sections["OPTIONS"];
    std::vector<std::string> missing;
    const HelpListing top = ParseHelp(help);
    for (const auto& option : top.Options)
        if (!Names(global, option)) missing.push_back(option);
    for (const auto& command : top.Commands) {
        if (!sections.count(command)) {
            missing.push_back(command);
            continue;
        }
        auto it = commandHelps.find(command);
        if (it == commandHelps.end()) continue;
        for (const auto& option : ParseHelp(it->second).Options)
            if (!Names(sections[command], option) && !Names(global, option))
                missing.push_back(command + " " + option);
    }
    return missing;
}

std::string HelpOf(const std::string& program, std::vector<std::string> args) {
    TempDir temp;
    args.push_back("--help");
    ChildProcess child(std::string(BRANTOVEL_BINARY_DIR) + "/" + program, args, temp.path() / "help.txt");
    EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 0) << program << " --help";
    return child.Output();
}

} // namespace

TEST(ManualPage, ReadsOptionsAndCommandsFromAHelpText) {
    const std::string help = "Usage: prog [OPTIONS] SUBCOMMAND\n"
                             "\n"
                             "Options:\n"
                             "  -h,--help                   Print this help message and exit\n"
                             "  --printer TEXT=ABC 12345678 a printer, see --other\n"
                             "                              --not-an-option carried over\n"
                             "\n"
                             "Subcommands:\n"
                             "  run                         Serve the link\n"
                             "  copy-disk                   Copy one disk\n";
    const HelpListing listing = ParseHelp(help);
    EXPECT_EQ(listing.Options, (std::vector<std::string>{"-h", "--help", "--printer"}));
    EXPECT_EQ(listing.Commands, (std::vector<std::string>{"run", "copy-disk"}));
}

TEST(ManualPage, NamesEachOptionThatThePageLeavesOut) {
    const std::string help = "Options:\n  -h,--help  Help\n  --registry TEXT  Store\n"
                             "Subcommands:\n  run  Serve\n  verify  Check\n  ports  List\n";
    const std::map<std::string, std::string> commandHelps{
        {"run", "Options:\n  -h,--help  Help\n  --port TEXT  Port\n  --port-speed UINT  Speed\n"},
        {"verify", "Options:\n  -q,--quiet  Quiet\n"},
    };
    const std::string page = ".SH OPTIONS\n.BR \\-h \", \" \\-\\-help\n"
                             ".SH COMMANDS\n.SS run\n.BI \\-\\-port\\-speed \" N\"\n"
                             ".SS \"verify\"\n.BR \\-q \", \" \\-\\-quiet\n"
                             ".SH FILES\n\\-\\-registry is named here, outside OPTIONS\n";
    EXPECT_EQ(MissingFromPage(help, commandHelps, page),
              (std::vector<std::string>{"--registry", "run --port", "ports"}));
}

TEST(ManualPage, DescribesEveryOptionOfTheProgramsHelp) {
    struct Case {
        std::string program;
        std::string page;
    };
    for (const Case& c : {Case{"brantovel-cli", "brantovel-cli.1"}, Case{"zaltro-sim", "zaltro-sim.1"},
                          Case{"brantovel", "brantovel.1"}}) {
        SCOPED_TRACE(c.program);
        // The tray application exists only in builds with the GUI.
        if (c.program == "brantovel" &&
            !std::filesystem::exists(std::filesystem::path(BRANTOVEL_BINARY_DIR) / c.program))
            continue;
        const std::string help = HelpOf(c.program, {});
        const HelpListing top = ParseHelp(help);
        ASSERT_FALSE(top.Options.empty()) << "no options read from:\n" << help;
        std::map<std::string, std::string> commandHelps;
        for (const auto& command : top.Commands)
            commandHelps[command] = HelpOf(c.program, {command});
        const std::string page = ReadText(std::filesystem::path(BRANTOVEL_BINARY_DIR) / "man" / c.page);
        ASSERT_FALSE(page.empty()) << "no manual page " << c.page;
        EXPECT_EQ(MissingFromPage(help, commandHelps, page), std::vector<std::string>{})
            << "options of --help missing from " << c.page;
    }
}

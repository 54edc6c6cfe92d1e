#pragma once
// brantovel-cli run by a test as a user runs it from a shell.
#include "text_files.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct CliOutcome {
    int exitCode;       // -1 when a signal ended it
    std::string output; // what it wrote to stderr (and stdout, when captured)
};

// Runs `environment brantovel-cli arguments` through the shell (the caller
// quotes the words), with nothing on its input. What it writes to stderr,
// and to stdout as well when `withStdout`, is kept in `outputFile`.
inline CliOutcome RunCli(const std::string& environment, const std::string& arguments,
                         const std::filesystem::path& outputFile, bool withStdout = false) {
    const std::string out = "'" + outputFile.string() + "'";
    const std::string command = environment + " '" BRANTOVEL_BINARY_DIR "/brantovel-cli' " + arguments +
                                " </dev/null " +
                                (withStdout ? ">" + out + " 2>&1" : "2>" + out + " >/dev/null");
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(outputFile)};
}

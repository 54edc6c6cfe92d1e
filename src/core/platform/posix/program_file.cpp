/*
 * Finds the running executable's path by reading the /proc/self/exe link; empty when it cannot be
 * read.
 */
#include "platform/program_file.h"

#include <system_error>

std::filesystem::path ProgramFilePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : p;
}

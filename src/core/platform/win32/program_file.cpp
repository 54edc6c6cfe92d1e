/*
 * Returns the full path of the running executable, or an empty path when Windows cannot give it.
 */
#include "platform/program_file.h"

#include <windows.h>

#include <string>

std::filesystem::path ProgramFilePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A result equal to the buffer size means truncation, so the buffer doubles: 260, then
        // 520.
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2); // truncated: a long path
    }
}

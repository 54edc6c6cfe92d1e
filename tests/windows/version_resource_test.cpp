// The programs carry the project's version in their version resource, where
// Explorer and GetFileVersionInfoW find it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {
std::string FileVersionText(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return "no version resource";
    std::vector<BYTE> info(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, info.data())) return "unreadable";
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
        return "no fixed file information";
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
}
} // namespace

TEST(VersionResource, EveryProgramCarriesTheProjectVersion) {
    for (const char* program : {"brantovel-cli.exe", "brantovel.exe"}) {
        SCOPED_TRACE(program);
        const std::string exe = std::string(BRANTOVEL_BINARY_DIR) + "/" + program;
        // The comparison is exact, so BRANTOVEL_VERSION must be in the same four-number form.
        EXPECT_EQ(FileVersionText(std::wstring(exe.begin(), exe.end())), BRANTOVEL_VERSION);
    }
}

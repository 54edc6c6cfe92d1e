// The paths the archiver stores in the machine's registry, which another
// program reads: a disk opened, a report stored and a disk key computed leave
// every folder and file path written with backslashes only.
#include <gtest/gtest.h>

#include <windows.h>

#include "command_families.h"
#include "printer_number.h"
#include "reply_parser.h"
#include "request_builder.h"
#include "settings/TQor_Params_class.h"
#include "temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {
namespace fs = std::filesystem;
using namespace RequestBuilder;

// Read and enumerated in the 32-bit registry view (KEY_WOW64_32KEY), the same view CleanSettings
// clears.
const wchar_t kCurrentKey[] = L"SOFTWARE\\Kelvostra\\Quillmora\\Current cash register";
// The report date that the archiver turns into the nested year, zero-padded month and zero-padded
// day folders under the disk folder.
constexpr TQor_Date kDay{2012, 2, 25};

// Removes the whole settings subtree so that each test starts and ends with no stored settings;
// when the parent key cannot be opened nothing happens.
void CleanSettings() {
    HKEY h = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kelvostra", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                        &h) == ERROR_SUCCESS) {
        ::RegDeleteTreeW(h, L"Quillmora");
        ::RegCloseKey(h);
    }
}

// Every text value of the current cash register's key, as another program reads it.
std::map<std::wstring, std::wstring> CurrentTexts() {
    std::map<std::wstring, std::wstring> texts;
    HKEY h = nullptr;
    // A missing key gives an empty map, so any lookup then compares against an empty string.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentKey, 0, KEY_READ | KEY_WOW64_32KEY, &h) != ERROR_SUCCESS)
        return texts;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameSize = 256, type = 0;
        BYTE data[2048] = {};
        // One wchar_t is held back so the zeroed buffer still ends in a terminator when the stored
        // text has none.
        DWORD size = sizeof data - sizeof(wchar_t);
        // The loop ends at the first failure, which is the end of the values but also a value
        // longer than the buffer.
        if (::RegEnumValueW(h, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        // Only plain text values are kept; other types are skipped.
        if (type == REG_SZ) texts[name] = reinterpret_cast<const wchar_t*>(data);
    }
    ::RegCloseKey(h);
    return texts;
}

std::wstring Wide(const std::string& text) {
    return fs::path(text).wstring();
}

class ArchivePathsTest : public ::testing::Test {
  protected:
    // The steps run in order: clear old settings, write fresh parameters to the registry, then
    // build the command handler from those parameters.
    ArchivePathsTest() {
        CleanSettings();
        env.ProgramFile = L"C:\\Program Files\\Brantovel\\brantovel.exe";
        env.DefaultArchiveDir = tmp.path();
        env.Store = TSettingsStoreKind::SystemRegistry;
        env.Autostart = TAutostartKind::RunKey;
        params = std::make_unique<TQor_Params>(env);
        params->FArchiveDir = archive;
        params->FFreeDiskSpace = 0;
        params->fComPort = "COM7";
        params->WriteParams(false);
        families = std::make_unique<CommandFamilies>(*params);
    }
    // The handler goes first, so the registry cleanup runs only after it has ended.
    ~ArchivePathsTest() override {
        families.reset();
        CleanSettings();
    }

    // Sends the request's bytes and parses the single reply, under the request's own code unless
    // another code is given; any other reply count records a failure and gives 0.
    std::uint8_t StatusOf(const Request& r, std::optional<std::uint16_t> code = std::nullopt) {
        const auto writes = families->Exchange(r.Wire);
        if (writes.size() != 1) {
            ADD_FAILURE() << "expected one reply to command " << r.Code;
            return 0;
        }
        return ParseReply(writes[0], code.value_or(r.Code), "test").Status;
    }
    // Waits up to 20 seconds for background jobs, then asks for the reply again and parses it
    // under the code of the command that started the job.
    std::uint8_t PollStatus(std::uint16_t code) {
        EXPECT_TRUE(families->WaitForJobs(std::chrono::seconds(20)));
        return StatusOf(Repeat(), code);
    }
    // No stored path holds a '/'.
    void ExpectBackslashesOnly(const char* step) {
        for (const auto& [name, text] : CurrentTexts())
            EXPECT_EQ(text.find(L'/'), std::wstring::npos)
                << step << ": " << fs::path(name).string() << " = " << fs::path(text).string();
    }

    TempDir tmp;
    // Built from tmp, which is declared first and so already exists; it ends in a backslash.
    const std::string archive = tmp.path().string() + "\\";
    const std::string disk = archive + "ABC_12345678.007\\";
    TSettingsEnv env;
    std::unique_ptr<TQor_Params> params;
    std::unique_ptr<CommandFamilies> families;
};

TEST_F(ArchivePathsTest, DiskFolderReportFilesAndTheDiskKeyUseBackslashes) {
    // A '/' in the temporary path would fail the later checks for reasons outside the archiver.
    ASSERT_EQ(archive.find('/'), std::string::npos) << archive;
    ASSERT_EQ(StatusOf(OpenDisk(kPrinter, 7, false)), 0xAA);
    EXPECT_EQ(CurrentTexts()[L"Disk directory"], Wide(disk));
    ExpectBackslashesOnly("disk opened");

    // A report in its dated folder, then one sent in parts and moved there.
    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 25, kDay, 10, 1)), 0xAA);
    // The report number is padded to four digits, so 25 becomes 0025.txt.
    EXPECT_EQ(CurrentTexts()[L"Report file"], Wide(disk + "2012\\02\\25\\0025.txt"));
    ExpectBackslashesOnly("dated report opened");

    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 26, kDay, 10, 2)), 0xAA);
    // The last argument being 2 instead of 1 puts the report in the disk folder itself until it is
    // closed.
    EXPECT_EQ(CurrentTexts()[L"Report file"], Wide(disk + "0026.txt"));
    ASSERT_EQ(StatusOf(WriteReportPart("Hello, world")), 0xAA);
    // Closing returns 0x00 at once; the move into the dated folder finishes as a job, whose result
    // comes from polling under code 5.
    ASSERT_EQ(StatusOf(CloseReport(TPrinterKey{}, kPrinter, 7, 26, kDay, 12)), 0x00);
    ASSERT_EQ(PollStatus(5), 0xAA);
    EXPECT_EQ(CurrentTexts()[L"Report file"], Wide(disk + "2012\\02\\25\\0026.txt"));
    ExpectBackslashesOnly("part report stored");
    ASSERT_EQ(StatusOf(ConfirmReport(kKeep)), 0xAA);
    // Read in binary so the stored bytes are compared exactly.
    std::ifstream stored(disk + "2012\\02\\25\\0026.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), "Hello, world");

    // The disk key reads the report numbers back from these paths.
    ASSERT_EQ(StatusOf(StartDiskKey(kPrinter, 7, 26, kDay, 26, kDay)), 0xAA);
    ASSERT_EQ(StatusOf(GetDiskKey()), 0x00);
    EXPECT_EQ(PollStatus(9), 0xAA) << "report 26 found and matching its key file";
    ExpectBackslashesOnly("disk key computed");
}

} // namespace

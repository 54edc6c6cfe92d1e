// The settings in the machine's registry, read back with the registry API
// itself: the key, the types, the 32-bit view, another program's values, and
// the Run key.
#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "settings/TQor_Params_class.h"
#include "settings/autostart_entry.h"
#include "temp_dir.h"

#include <filesystem>
#include <optional>
#include <string>

namespace {
// The settings key below HKEY_LOCAL_MACHINE. Key() appends a section name to it, and every helper
// here opens it in the 32-bit view that the program under test uses.
const wchar_t kSettingsKey[] = L"SOFTWARE\\Kelvostra\\Quillmora";
// The autostart value lives under this key. Clean deletes it under two letter cases because the
// reader accepts the name in any case.
const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// One value as it was read back. Type holds the registry type, and only the member that matches it
// is filled: Number for REG_DWORD, Text for REG_SZ. Any other type leaves both at their defaults.
struct RawValue {
    DWORD Type = 0;
    std::wstring Text;
    DWORD Number = 0;
};

// A value as another program sees it, in the given registry view.
std::optional<RawValue> Query(const std::wstring& key, const wchar_t* name, REGSAM view = KEY_WOW64_32KEY) {
    // The view defaults to KEY_WOW64_32KEY. Passing KEY_WOW64_64KEY lets a test show that a value
    // is absent from the other view. A missing key or a missing value gives nullopt, not an empty
    // RawValue.
    HKEY h = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS)
        return std::nullopt;
    BYTE data[1024] = {};
    // size goes in as the buffer's capacity and comes back as the length of the value's data.
    DWORD size = sizeof data, type = 0;
    const LSTATUS status = ::RegQueryValueExW(h, name, nullptr, &type, data, &size);
    ::RegCloseKey(h);
    // The key is already closed at this point, so the early return and the success path both
    // release it.
    if (status != ERROR_SUCCESS) return std::nullopt;
    RawValue v;
    v.Type = type;
    // A DWORD is read from the first four bytes of the buffer.
    if (type == REG_DWORD) v.Number = *reinterpret_cast<DWORD*>(data);
    if (type == REG_SZ) v.Text = reinterpret_cast<wchar_t*>(data);
    return v;
}

// Creates the key and any missing parents in the 32-bit view, as another program would. Because
// ASSERT_EQ returns from the function on failure, the helper has to return void. The byte count
// includes the terminating zero: L"7" is two wide characters, so 4 bytes.
void SetText(const std::wstring& key, const wchar_t* name, const std::wstring& text) {
    HKEY h = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(h);
}

// When the key cannot be opened this does nothing, so Clean can call it on a machine that never
// had the value.
void DeleteValue(const std::wstring& key, const wchar_t* name) {
    HKEY h = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &h) ==
        ERROR_SUCCESS) {
        ::RegDeleteValueW(h, name);
        ::RegCloseKey(h);
    }
}

class RegistryTest : public ::testing::Test {
  protected:
    // Clean runs before env is filled, so every test starts with no settings key and no Run value.
    RegistryTest() {
        Clean(); // the settings as a fresh machine has them: none
        env.ProgramFile = L"C:\\Program Files\\Brantovel\\brantovel.exe";
        // The default archive folder is a temporary folder owned by the test, so reads that fall
        // back to the default point somewhere harmless.
        env.DefaultArchiveDir = tmp.path();
        env.Store = TSettingsStoreKind::SystemRegistry; // the machine's registry
        env.Autostart = TAutostartKind::RunKey;
    }
    ~RegistryTest() override { Clean(); } // nothing left behind for the prefix's next program

    // Deletes the whole Quillmora tree in one call. This removes every section a test created,
    // including nested ones such as Options\Search sales.
    static void Clean() {
        HKEY h = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kelvostra", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                            &h) == ERROR_SUCCESS) {
            ::RegDeleteTreeW(h, L"Quillmora");
            ::RegCloseKey(h);
        }
        DeleteValue(kRunKey, L"OBEL Zaltro 57DU");
        DeleteValue(kRunKey, L"obel zaltro 57du");
    }

    // Key(L"Options") gives the settings key, a backslash, then Options. Nested names like
    // L"Options\\Search sales" pass through unchanged.
    std::wstring Key(const wchar_t* section) const { return std::wstring(kSettingsKey) + L"\\" + section; }

    TempDir tmp;
    TSettingsEnv env;
};

TEST_F(RegistryTest, SavesEveryValueUnderTheMachineKeyAndKeepsAnotherProgramsValues) {
    SetText(Key(L"Current cash register"), L"Disk number", L"7");
    SetText(Key(L"Options"), L"Printer driver", L"kept"); // another program's own value
    TQor_Params params(env);
    // The disk number was stored as the text "7" and is read as the integer 7.
    EXPECT_EQ(params.fCurrentDiskNumber, 7) << "a number stored as text";
    EXPECT_EQ(params.FArchiveDir, tmp.path().string() + "\\") << "the default folder, with a backslash";

    // This value is added after params has read the registry. It must still exist after
    // WriteParams, which shows that saving only writes its own values and leaves the rest of the
    // tree alone.
    SetText(Key(L"Options\\Search sales"), L"Written later", L"also kept"); // while this one runs
    params.fComPort = "COM7";
    params.fCurrentDiskNumber = 12;
    params.fReportSendMode = true;
    params.fCurrentCashRegister = "ABC 12345678";
    // false is the save without the administrator flag. The autostart test shows that the Run key
    // is untouched by such a save.
    params.WriteParams(false);

    auto port = Query(Key(L"Options"), L"COM Port");
    ASSERT_TRUE(port);
    EXPECT_EQ(port->Type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(port->Text, L"COM7");
    auto disk = Query(Key(L"Current cash register"), L"Disk number");
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->Type, static_cast<DWORD>(REG_SZ)) << "a number kept as text stays text";
    EXPECT_EQ(disk->Text, L"12");
    // The test never set this value, yet it is saved as REG_DWORD 10, so WriteParams also writes
    // values the test did not change.
    auto space = Query(Key(L"Options"), L"Minimal free disk space");
    ASSERT_TRUE(space);
    EXPECT_EQ(space->Type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(space->Number, 10u);
    auto partMode = Query(Key(L"Current cash register"), L"Part report send mode");
    ASSERT_TRUE(partMode);
    EXPECT_EQ(partMode->Text, L"1");
    // A section two levels deep holds a DWORD 2 that the test never wrote.
    EXPECT_EQ(Query(Key(L"Options\\Peroid reports"), L"Mode")->Number, 2u);
    EXPECT_EQ(Query(Key(L"Options"), L"Printer driver")->Text, L"kept");
    EXPECT_EQ(Query(Key(L"Options\\Search sales"), L"Written later")->Text, L"also kept");
    // The view a 32-bit program sees, shared with the other program.
    EXPECT_FALSE(Query(Key(L"Options"), L"COM Port", KEY_WOW64_64KEY));

    // A fresh object reads everything back from the registry alone, which proves the round trip.
    TQor_Params again(env);
    EXPECT_EQ(again.fComPort, "COM7");
    EXPECT_EQ(again.fCurrentDiskNumber, 12);
    EXPECT_TRUE(again.fReportSendMode);
    EXPECT_EQ(again.fCurrentCashRegister, "ABC 12345678");
}

// A DWORD where a string belongs makes the constructor throw with the value's name in the message,
// instead of falling back to a default.
TEST_F(RegistryTest, ANumberWhereTextBelongsFailsTheRead) {
    HKEY h = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Key(L"Directories").c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 5;
    ::RegSetValueExW(h, L"Archives", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    ::RegCloseKey(h);
    try {
        TQor_Params params(env);
        FAIL() << "read a number as the archive folder";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'Archives'");
    }
}

TEST_F(RegistryTest, AutostartIsTheRunValueWithTheProgramPathAndOnlyAnAdministratorChangesIt) {
    if (!IsAdmin(env)) GTEST_SKIP() << "the process's token has no enabled Administrators group";
    TQor_Params params(env);
    EXPECT_FALSE(params.fAutoStart);
    params.fAutoStart = true;
    params.WriteParams(false);
    // With fAutoStart true but the flag false, no Run value appears; only WriteParams(true) writes
    // it.
    EXPECT_FALSE(Query(kRunKey, L"OBEL Zaltro 57DU")) << "a save without the administrator flag";
    params.WriteParams(true);
    auto run = Query(kRunKey, L"OBEL Zaltro 57DU");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(run->Text, L"C:\\Program Files\\Brantovel\\brantovel.exe") << "no quotes, no arguments";

    DeleteValue(kRunKey, L"OBEL Zaltro 57DU");
    // A lower-case name pointing at a different program still reads as autostart on. The read
    // therefore matches the name in any case and ignores the path it holds.
    SetText(kRunKey, L"obel zaltro 57du", L"elsewhere.exe");
    EXPECT_TRUE(TQor_Params(env).fAutoStart) << "the name in any letter case";

    params.fAutoStart = false;
    // Turning autostart off with the administrator flag removes the value rather than emptying it.
    params.WriteParams(true);
    EXPECT_FALSE(Query(kRunKey, L"OBEL Zaltro 57DU"));
}

TEST_F(RegistryTest, FolderPathsEndInOneBackslashAndComeBackUnchanged) {
    // Each case pairs what is stored with what is read. A missing backslash is added, a trailing
    // slash after the backslash is dropped, and a path written with forward slashes keeps its own
    // ending.
    const struct {
        std::wstring stored;
        std::string read;
    } cases[] = {
        {L"C:\\Archiwum\\", "C:\\Archiwum\\"},
        {L"C:\\Archiwum", "C:\\Archiwum\\"},
        {L"C:\\Archiwum\\/", "C:\\Archiwum\\"}, // as earlier builds saved it
        {L"C:/Archiwum/", "C:/Archiwum/"},
    };
    for (const auto& c : cases) {
        // Cleaning on each pass leaves Reports absent, so the reports folder falls back to the
        // archive folder.
        Clean();
        SetText(Key(L"Directories"), L"Archives", c.stored);
        TQor_Params params(env);
        EXPECT_EQ(params.FArchiveDir, c.read);
        EXPECT_EQ(params.FReportsDir, c.read) << "the reports folder follows a missing value";
        params.WriteParams(false);
        // Widening byte by byte is enough because every case is plain ASCII.
        const std::wstring written(c.read.begin(), c.read.end());
        EXPECT_EQ(Query(Key(L"Directories"), L"Archives")->Text, written);
        EXPECT_EQ(Query(Key(L"Directories"), L"Reports")->Text, written);
        TQor_Params again(env);
        EXPECT_EQ(again.FArchiveDir, c.read) << "read, saved and read again";
    }
}

TEST_F(RegistryTest, TheDefaultArchiveIsInTheUsersLocalApplicationData) {
    PWSTR local = nullptr;
    ASSERT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)));
    const std::filesystem::path expected = std::filesystem::path(local) / L"Brantovel";
    ::CoTaskMemFree(local);
    std::error_code ec;
    // Errors are ignored through ec. remove deletes only a file or an empty folder, so a folder
    // with content stays.
    std::filesystem::remove(expected, ec); // only when a run before left it empty

    // The system defaults are used instead of the fixture's env, so the archive default comes from
    // the user's local application data folder.
    TSettingsEnv system = DefaultSettingsEnv();
    ASSERT_EQ(system.Store, TSettingsStoreKind::SystemRegistry);
    TQor_Params params(system);
    EXPECT_EQ(params.FArchiveDir, expected.string() + "\\");
    EXPECT_EQ(params.FArchiveDir.find('/'), std::string::npos) << params.FArchiveDir;
    // The folder does not exist before this call; the call creates it and reports success.
    EXPECT_TRUE(params.EnsureDefaultArchiveFolder()) << "made on first use";
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    std::filesystem::remove(expected, ec);
}
} // namespace

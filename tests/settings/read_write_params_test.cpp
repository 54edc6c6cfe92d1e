// ReadParams and WriteParams against real hive files.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "settings/autostart_entry.h"
#include "settings/registry_hive.h"
#include "settings/settings_dates.h"
#include "settings_fixture.h"

#include <cstdlib>
#include <optional>

namespace {
// Section name under the program's key. The full key is
// "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\" followed by this text, as the path built
// in NumberStoredAsTextIsReadAndWrittenBackAsText shows.
const std::string kCurrent = "Current cash register";

// Expected date defaults are built from LocalNow with the same date helpers. The tests therefore
// check which day is chosen and leave the formatting code to those helpers.
std::string ThisMonthFirst() {
    auto now = LocalNow();
    return FirstDayOfMonthText(now.Year, now.Month);
}
std::string ThisMonthLast() {
    auto now = LocalNow();
    return LastDayOfMonthText(now.Year, now.Month);
}
// Today in the normalised day-month-year form, the value that an unreadable stored date falls back
// to.
std::string TodayText() {
    auto now = LocalNow();
    return FormatFixedDate({static_cast<std::uint16_t>(now.Year), static_cast<std::uint8_t>(now.Month),
                            static_cast<std::uint8_t>(now.Day)});
}

TEST_F(SettingsTest, EmptyStoreGivesEveryDefault) {
    TQor_Params p(env);
    // With an empty store, both folders default to the environment's program folder, here one with
    // a space in its name, and both carry a trailing "/".
    const std::string programDir = (tmp.path() / "my programs").string() + "/";
    EXPECT_EQ(p.FArchiveDir, programDir);
    EXPECT_EQ(p.FReportsDir, programDir);
    EXPECT_EQ(p.fComPort, "");
    EXPECT_EQ(p.FFreeDiskSpace, 10);
    EXPECT_EQ(p.fCurrentCashRegister, "");
    EXPECT_EQ(p.fCurrentDiskDir, "");
    EXPECT_EQ(p.fCurrentReportFile, "");
    // -1 marks that no disk has been numbered yet.
    EXPECT_EQ(p.fCurrentDiskNumber, -1);
    EXPECT_FALSE(p.fReportSendMode);
    EXPECT_EQ(p.FReportMode, 2);
    EXPECT_EQ(p.FReportType, 0);
    EXPECT_EQ(p.FSearchPTU, "22");
    EXPECT_EQ(p.FSearchStPTU, "A");
    EXPECT_EQ(p.FRepFrom, ThisMonthFirst());
    EXPECT_EQ(p.FSearchFrom, ThisMonthFirst());
    EXPECT_EQ(p.FRepTo, ThisMonthLast());
    EXPECT_EQ(p.FSearchTo, ThisMonthLast());
    EXPECT_FALSE(p.fAutoStart);
    EXPECT_FALSE(std::filesystem::exists(env.RegistryFile)) << "reading never creates the hive";
}

TEST_F(SettingsTest, ArchivesGetsItsSeparatorAndAnEmptyStringStaysEmpty) {
    // The stored folder lacks the trailing separator, which the reader adds.
    WriteSection("Directories", "\"Archives\"=\"/srv/archive\"");
    {
        TQor_Params p(env);
        EXPECT_EQ(p.FArchiveDir, "/srv/archive/");
        EXPECT_EQ(p.FReportsDir, "/srv/archive/") << "a missing Reports falls back to the archive folder";
    }
    // An empty stored folder stays empty rather than taking the default. The missing Reports value
    // copies that empty value.
    WriteSection("Directories", "\"Archives\"=\"\"");
    TQor_Params p(env);
    EXPECT_EQ(p.FArchiveDir, "");
    EXPECT_EQ(p.FReportsDir, "");
}

TEST_F(SettingsTest, StoredDatesAreNormalisedOnReading) {
    // Each pair is the stored text and what all four dates read as. Dotted and year-first forms
    // become "05-03-2011", and an already dashed "5-3-2011" is kept unpadded. Plain text, empty
    // text or an impossible day such as 31 February 2011 or 30 February 2012 gives today. 29
    // February 2012 exists and is kept.
    const std::pair<std::string, std::string> cases[] = {
        {"05.03.2011", "05-03-2011"}, {"2011-03-05", "05-03-2011"}, {"2011.03.05", "05-03-2011"},
        {"5-3-2011", "5-3-2011"},     {"abc", TodayText()},         {"", TodayText()},
        {"31-02-2011", TodayText()},  {"29-02-2012", "29-02-2012"}, {"2012-02-30", TodayText()},
    };
    for (const auto& [stored, expected] : cases) {
        // The same text goes into both dates of both sections, so one case checks all four fields.
        WriteHive("Windows Registry Editor Version 5.00\n\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Options\\Peroid reports]\n"
                  "\"Date from\"=\"" +
                  stored + "\"\n\"Date to\"=\"" + stored +
                  "\"\n\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Options\\Search sales]\n"
                  "\"Date from\"=\"" +
                  stored + "\"\n\"Date to\"=\"" + stored + "\"\n");
        TQor_Params p(env);
        EXPECT_EQ(p.FRepFrom, expected) << stored;
        EXPECT_EQ(p.FRepTo, expected) << stored;
        EXPECT_EQ(p.FSearchFrom, expected) << stored;
        EXPECT_EQ(p.FSearchTo, expected) << stored;
    }
}

TEST_F(SettingsTest, NumberStoredAsTextIsReadAndWrittenBackAsText) {
    // A disk number stored as text rather than as a dword.
    WriteSection(kCurrent, "\"Disk number\"=\"7\"");
    {
        TQor_Params p(env);
        EXPECT_EQ(p.fCurrentDiskNumber, 7);
        p.fCurrentDiskNumber = 8;
        // Saved inside a scope, so the object is gone before the file is checked.
        p.WriteParams(false);
    }
    TRegistryHive hive = TRegistryHive::Parse(ReadHive());
    auto v = hive.ReadValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\" + kCurrent, "Disk number");
    ASSERT_TRUE(v);
    // The value keeps its stored text type: 8 is written as "8", not as a dword.
    EXPECT_EQ(v->Type, TRegDataType::rdString);
    EXPECT_EQ(v->Text, "8");
    // A number stored as a number stays one.
    auto free = hive.ReadValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Options",
                               "Minimal free disk space");
    // "Minimal free disk space" was absent before the save, so it was written as a new dword
    // holding the default 10.
    ASSERT_TRUE(free);
    EXPECT_EQ(free->Type, TRegDataType::rdInteger);
    EXPECT_EQ(free->Number, 10u);

    // Text that is not a number reads as -1, the same as a missing value.
    WriteSection(kCurrent, "\"Disk number\"=\"x\"");
    EXPECT_EQ(TQor_Params(env).fCurrentDiskNumber, -1);
}

TEST_F(SettingsTest, PartModeReadsOneAsTrueInEitherTypeAndTrueTextAsFalse) {
    const std::pair<std::string, bool> cases[] = {
        {"\"1\"", true}, {"dword:00000001", true}, {"\"true\"", false}, {"\"0\"", false}};
    for (const auto& [data, expected] : cases) {
        WriteSection(kCurrent, "\"Part report send mode\"=" + data);
        EXPECT_EQ(TQor_Params(env).fReportSendMode, expected) << data;
    }
}

TEST_F(SettingsTest, AValueOfTheWrongTypeFailsTheRead) {
    // Binary and dword data for a text value fail. Binary data for the disk number also fails,
    // although text is accepted for it, as shown above.
    const std::pair<std::string, std::string> cases[] = {
        {"Directories", "\"Archives\"=hex:01,02"},
        {"Directories", "\"Archives\"=dword:00000001"},
        {kCurrent, "\"Disk number\"=hex:07,00,00,00"},
    };
    for (const auto& [section, line] : cases) {
        WriteSection(section, line);
        // The value name sits between the first two quotes. For "\"Archives\"=hex:01,02" the
        // closing quote is at index 9, so substr(1, 8) gives "Archives".
        std::string name = line.substr(1, line.find('"', 1) - 1);
        try {
            TQor_Params p(env);
            // Reaching this line means construction did not throw.
            ADD_FAILURE() << line << " was read";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid data type for '" + name + "'");
        }
    }
}

TEST_F(SettingsTest, ExpandableTextIsReadAsText) {
    // "/a" in UTF-16LE with its terminator, as the store writes expandable strings.
    WriteSection("Directories", "\"Archives\"=hex(2):2f,00,61,00,00,00");
    // The UTF-16 terminator is dropped and the reader adds the folder separator, giving "/a/".
    EXPECT_EQ(TQor_Params(env).FArchiveDir, "/a/");
}

TEST_F(SettingsTest, AStoreThatCannotBeWrittenReadsDefaultsAndRefusesToSave) {
    WriteText(tmp.path() / "plainfile", "x");
    // A regular file sits where the hive's folder should be, so nothing can be created under it.
    env.RegistryFile = tmp.path() / "plainfile" / "registry.reg";
    TQor_Params p(env);
    // Reading such a store does not throw; it gives the defaults.
    EXPECT_EQ(p.FFreeDiskSpace, 10);
    EXPECT_EQ(p.fCurrentDiskNumber, -1);
    p.fCurrentDiskNumber = 5;
    try {
        p.WriteParams(true);
        FAIL() << "saved into an unwritable store";
    } catch (const ERegistryException& e) {
        // Directories is the first key the save creates, so the failure names it.
        EXPECT_EQ(std::string(e.what()), "Failed to create key Directories");
    }
    EXPECT_FALSE(std::filesystem::exists(env.AutostartDir)) << "nothing is written after the failure";
}

TEST_F(SettingsTest, SettingsSurviveARestartOnlyWhenSaved) {
    {
        TQor_Params p(env);
        p.fCurrentCashRegister = "ABC 12345678";
        p.fCurrentDiskDir = "/srv/archive/ABC_12345678/003/";
        p.fCurrentDiskNumber = 3;
        // The report path holds quotes and backslashes, and the search text holds non-ASCII
        // letters. The save must escape them and the read must unescape them.
        p.fCurrentReportFile = "/srv/archive/ABC_12345678/003/part \"1\" \\x.txt";
        p.fReportSendMode = true;
        p.fComPort = "/dev/ttyUSB1";
        // 0 is a real value and must not come back as the default 10.
        p.FFreeDiskSpace = 0;
        p.FSearchStock = "zażółć";
        p.WriteParams(false);
        p.fCurrentDiskNumber = 4; // assigned, never saved
    }
    TQor_Params p(env);
    EXPECT_EQ(p.fCurrentCashRegister, "ABC 12345678");
    EXPECT_EQ(p.fCurrentDiskDir, "/srv/archive/ABC_12345678/003/");
    EXPECT_EQ(p.fCurrentDiskNumber, 3);
    EXPECT_EQ(p.fCurrentReportFile, "/srv/archive/ABC_12345678/003/part \"1\" \\x.txt");
    EXPECT_TRUE(p.fReportSendMode);
    EXPECT_EQ(p.fComPort, "/dev/ttyUSB1");
    EXPECT_EQ(p.FFreeDiskSpace, 0);
    EXPECT_EQ(p.FSearchStock, "zażółć");
}

TEST_F(SettingsTest, ComPortIsReadAndWrittenAsOneValueWhateverItsCase) {
    WriteSection("Options", "\"COM port\"=\"/dev/ttyS1\"");
    TQor_Params p(env);
    EXPECT_EQ(p.fComPort, "/dev/ttyS1");
    p.fComPort = "/dev/ttyS2";
    p.WriteParams(false);
    std::string hive = ReadHive();
    EXPECT_NE(hive.find("\"COM port\"=\"/dev/ttyS2\""), std::string::npos) << hive;
    // The search is case-sensitive and checks that no value spelled "COM Port" was added beside
    // the stored "COM port".
    EXPECT_EQ(hive.find("COM Port"), std::string::npos) << "no second value: " << hive;
    EXPECT_EQ(TQor_Params(env).fComPort, "/dev/ttyS2");
}

TEST_F(SettingsTest, ASaveKeepsOtherProgramsValuesByteForByte) {
    // CRLF line ends, comments, an unknown key, unknown value types (a
    // multi-line hex(7), a hex(b)), a deletion mark and the other program's
    // values in our own sections.
    const std::string foreignKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Other]\r\n"
                                   "\"List\"=hex(7):61,00,00,00,62,00,00,00,\\\r\n"
                                   "  00,00\r\n"
                                   "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                                   "; kept comment\r\n"
                                   "\"Gone\"=-\r\n"
                                   "\r\n";
    // A value of another program inside this program's Directories key, which the save must leave
    // in place.
    const std::string foreignValue = "\"Window pos\"=dword:0000000A\r\n";
    const std::string ours = "\"Archives\"=\"/srv/archive/\"\r\n";
    const std::string before = "Windows Registry Editor Version 5.00\r\n\r\n" + foreignKey +
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Directories]\r\n" +
                               ours + foreignValue + "\r\n";
    WriteHive(before);
    TQor_Params p(env);
    p.WriteParams(false);
    std::string after = ReadHive();
    // Everything that was there stays as it was; this program's new values
    // follow the values of their key, its new keys follow the file.
    const std::string kept = before.substr(0, before.size() - 2);
    // kept is the whole file minus its final "\r\n", the blank line that ends the Directories key.
    // The new "Reports" value, copied from Archives, goes just before that blank line. The 29
    // characters checked are its 27-character line with CRLF plus the restored blank line.
    EXPECT_EQ(after.substr(0, kept.size()), kept);
    EXPECT_EQ(after.substr(kept.size(), 29), "\"Reports\"=\"/srv/archive/\"\r\n\r\n");
    EXPECT_EQ(after.find("\n\n"), std::string::npos) << "new lines take the file's CRLF line ends";
    // The deletion mark "Gone" stays in the text but is not listed as a value.
    EXPECT_EQ(TRegistryHive::Parse(after).ValueNames("HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Other"),
              (std::vector<std::string>{"List", "Big"}));

    // A second save changes nothing.
    p.WriteParams(false);
    // A save with nothing changed must leave the bytes exactly as they were.
    EXPECT_EQ(ReadHive(), after);
}

TEST_F(SettingsTest, ANonHiveFileIsNeitherReadNorOverwritten) {
    // Construction throws and the file is left unchanged.
    WriteHive("this is not a registry file\n");
    EXPECT_THROW(TQor_Params p(env), ERegistryException);
    EXPECT_EQ(ReadHive(), "this is not a registry file\n");
}

TEST_F(SettingsTest, AutostartEntryIsWrittenWithTheExactPathAndRemovedOnlyByAnAdministratorsSave) {
    namespace fs = std::filesystem;
    TQor_Params p(env);
    p.fAutoStart = true;
    p.WriteParams(false);
    EXPECT_FALSE(fs::exists(env.AutostartDir)) << "WriteParams(false) never touches the entry";

    p.WriteParams(true);
    const fs::path entry = env.AutostartDir / "obel-zaltro-57du.desktop";
    std::string text = ReadText(entry);
    EXPECT_NE(text.find("\nName=OBEL Zaltro 57DU\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=\"" + env.ProgramFile.string() + "\"\n"), std::string::npos) << text;
    // The program path holds a space, which is why the Exec line above is expected in quotes.
    EXPECT_NE(env.ProgramFile.string().find(' '), std::string::npos);
    EXPECT_TRUE(TQor_Params(env).fAutoStart);

    p.fAutoStart = false;
    p.WriteParams(false);
    EXPECT_TRUE(fs::exists(entry)) << "WriteParams(false) never deletes the entry";
    // fAutoStart is read from whether the entry exists. The save with false kept the entry, so it
    // still reads true.
    EXPECT_TRUE(TQor_Params(env).fAutoStart);
    p.WriteParams(true);
    // Only an administrator's save removes the entry.
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(TQor_Params(env).fAutoStart);
}

TEST_F(SettingsTest, AutostartExecQuotesTheProgramPathAndReadsBackPlain) {
    // What a desktop session must find in Exec= for each program path.
    const struct {
        std::string program, exec;
    } cases[] = {
        {"/usr/bin/brantovel", "/usr/bin/brantovel"},
        {"/opt/my programs/brantovel", "\"/opt/my programs/brantovel\""},
        {"/opt/100%/brantovel", "/opt/100%%/brantovel"},
        {"/opt/100% sure/brantovel", "\"/opt/100%% sure/brantovel\""},
        {"/opt/a\"b$c`d/brantovel", "\"/opt/a\\\\\"b\\\\$c\\\\`d/brantovel\""},
        {"/opt/back\\slash/brantovel", "\"/opt/back\\\\\\\\slash/brantovel\""},
    };
    // Writes through the autostart folder directly, by value name, without going through
    // TQor_Params.
    TAutostartFolder run(env.AutostartDir);
    for (const auto& c : cases) {
        run.WriteValue(kAutostartValueName, c.program);
        const std::string text = ReadText(env.AutostartDir / std::string(kAutostartFileName));
        EXPECT_NE(text.find("\nExec=" + c.exec + "\n"), std::string::npos) << c.program << "\n" << text;
        // Reading back undoes all the escaping and quoting and gives the plain path.
        EXPECT_EQ(run.ReadValue(kAutostartValueName), c.program);
    }
}

TEST_F(SettingsTest, AutostartEntryIsFoundByItsNameIgnoringCase) {
    // An entry with a different Name is not taken as this program's entry.
    WriteText(env.AutostartDir / "someone-else.desktop", "[Desktop Entry]\nName=Other\nExec=/bin/true\n");
    EXPECT_FALSE(TQor_Params(env).fAutoStart);
    // This entry is matched by its Name line, ignoring case; its file name differs from the one
    // the program writes.
    WriteText(env.AutostartDir / "zaltro.desktop", "[Desktop Entry]\nName=obel zaltro 57du\nExec=x\n");
    TQor_Params p(env);
    EXPECT_TRUE(p.fAutoStart);
    // Saving rewrites that entry rather than adding a second one; deleting removes it.
    p.WriteParams(true);
    EXPECT_FALSE(std::filesystem::exists(env.AutostartDir / "obel-zaltro-57du.desktop"));
    EXPECT_NE(ReadText(env.AutostartDir / "zaltro.desktop").find("Exec=\"" + env.ProgramFile.string()),
              std::string::npos);
    p.fAutoStart = false;
    p.WriteParams(true);
    EXPECT_FALSE(std::filesystem::exists(env.AutostartDir / "zaltro.desktop"));
    // Only the matched entry is removed; the other session entry stays.
    EXPECT_TRUE(std::filesystem::exists(env.AutostartDir / "someone-else.desktop"));
}
} // namespace

TEST_F(SettingsTest, ValuesGivenForOneRunAreNotSaved) {
    {
        TQor_Params p(env);
        p.fComPort = "/dev/ttyUSB0";
        p.FArchiveDir = "/srv/archive/";
        p.WriteParams(false);
    }
    {
        TQor_Params p(env);
        // OverrideForRun changes the field for this object only. The store keeps the saved value,
        // even through a later save.
        p.OverrideForRun(&TQor_Params::fComPort, "/dev/pts/7");
        p.OverrideForRun(&TQor_Params::FArchiveDir, "/tmp/try/");
        EXPECT_EQ(p.fComPort, "/dev/pts/7");
        p.fCurrentDiskNumber = 5; // a save made while serving
        // This save writes the disk number but not the overridden fields, and it leaves the
        // overrides in place for the rest of the run.
        p.WriteParams(false);
        EXPECT_EQ(p.FArchiveDir, "/tmp/try/");
    }
    TQor_Params next(env);
    EXPECT_EQ(next.fComPort, "/dev/ttyUSB0");
    EXPECT_EQ(next.FArchiveDir, "/srv/archive/");
    EXPECT_EQ(next.fCurrentDiskNumber, 5);
}

namespace {
// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
  public:
    // getenv's text is copied into old_ before setenv or unsetenv runs, since those calls may
    // change the storage getenv pointed at. A null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Puts the old value back, or unsets the variable if it had none.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is deleted so that only one object restores the variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    // Empty when the variable was unset before.
    std::optional<std::string> old_;
};
} // namespace

TEST_F(SettingsTest, DefaultArchiveLivesInTheUsersDataFolderNotBesideTheProgram) {
    // The test program's own folder (a build tree) is writable: it must still not be the default.
    const std::string home = (tmp.path() / "home").string();
    // HOME points into the temporary folder so that the fallback path is known in advance.
    ScopedEnv homeVar("HOME", home.c_str());
    {
        const std::string data = (tmp.path() / "data").string();
        ScopedEnv dataVar("XDG_DATA_HOME", data.c_str());
        // An absolute XDG_DATA_HOME is used as is, with "brantovel" below it.
        EXPECT_EQ(DefaultSettingsEnv().DefaultArchiveDir, tmp.path() / "data" / "brantovel");
    }
    // Unset, empty or relative values are all passed over in favour of
    // "$HOME/.local/share/brantovel".
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        ScopedEnv dataVar("XDG_DATA_HOME", unusable);
        EXPECT_EQ(DefaultSettingsEnv().DefaultArchiveDir,
                  tmp.path() / "home" / ".local" / "share" / "brantovel")
            << (unusable ? unusable : "(unset)");
    }
}

TEST_F(SettingsTest, OnlyTheDefaultArchiveFolderIsMadeOnFirstUse) {
    namespace fs = std::filesystem;
    // While the archive folder is still the default, the call creates this folder and returns
    // true.
    env.DefaultArchiveDir = tmp.path() / "data" / "brantovel";
    TQor_Params p(env);
    EXPECT_TRUE(p.EnsureDefaultArchiveFolder());
    EXPECT_TRUE(fs::is_directory(env.DefaultArchiveDir));

    p.FArchiveDir = (tmp.path() / "chosen").string() + "/";
    // Once the archive folder is one the user chose, the call returns false and creates nothing.
    EXPECT_FALSE(p.EnsureDefaultArchiveFolder());
    EXPECT_FALSE(fs::exists(tmp.path() / "chosen")) << "a folder the user chose is never made up";
}

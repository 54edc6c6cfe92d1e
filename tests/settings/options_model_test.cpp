// The settings dialog's logic and the port re-open after "Ok".
#include <gtest/gtest.h>

#include "link/TCustomComPort.h"
#include "link/apply_port_settings.h"
#include "settings/ArchOptions_model.h"
#include "settings_fixture.h"

#include <set>
#include <tuple>

namespace {
// A port that opens only the names it is told are present.
class FakePort : public TCustomComPort {
  public:
    // Names that Open accepts. The lookup is an exact, case-sensitive match on the name last given
    // to SetPort.
    std::set<std::string> present;
    std::string name;
    TBaudRate rate = TBaudRate::br115200;
    bool open = false;
    // Counts only closes of a port that was open, so a Close on a closed port adds nothing and a
    // test can tell one real reopen from repeated calls.
    int closes = 0;

    void Open() override {
        if (open) return;
        // An absent name throws, which is the failure ApplyPortSettings has to turn into a
        // recorded error text.
        if (!present.count(name)) throw std::runtime_error("COM Port Error: cannot open");
        open = true;
    }
    void Close() override {
        if (open) ++closes;
        open = false;
    }
    bool Connected() const override { return open; }
    int Read(void*, int) override { return 0; }
    int Write(const void*, int count) override { return count; }
    void ClearBuffer(bool, bool) override {}
    int InputCount() override { return 0; }
    void SetPort(const std::string& n) override { name = n; }
    std::string Port() const override { return name; }
    void SetBaudRate(TBaudRate r) override { rate = r; }
    TBaudRate BaudRate() const override { return rate; }
};

// Indices in the tests below point into this list: 0 is "/dev/ttyS0" and 1 is "/dev/ttyUSB0".
const std::vector<std::string> kPorts{"/dev/ttyS0", "/dev/ttyUSB0"};

TEST_F(SettingsTest, DialogOpensWithThePortSelectedIgnoringCaseOrWithItsHint) {
    TQor_Params p(env);
    // The stored name differs from entry 1 only in case, so a selection of 1 shows that matching
    // ignores case. "10" is the free-space default of an empty store, shown as text.
    p.fComPort = "/dev/TTYusb0";
    TArchOptionsModel found(p, true, kPorts);
    EXPECT_EQ(found.SelectedPort, 1);
    EXPECT_EQ(found.ErrorText, "");
    EXPECT_EQ(found.ArchiveDir, p.FArchiveDir);
    EXPECT_EQ(found.FreeSpaceText, "10");

    p.fComPort = "";
    // The second argument is false here, so the autostart box is disabled. With no port stored,
    // the dialog shows its prompt instead of an error.
    TArchOptionsModel none(p, false, kPorts);
    EXPECT_EQ(none.SelectedPort, -1);
    EXPECT_EQ(none.ErrorText, "Wybierz port do komunikacji z ZALTRO-7E");
    EXPECT_FALSE(none.AutostartEnabled);

    p.fComPort = "/dev/ttyACM9";
    // A recorded open failure takes the place of the prompt, and the dialog shows it unchanged.
    p.fComError = "/dev/ttyACM9 nie istnieje lub jest używany przez inny program.";
    EXPECT_EQ(TArchOptionsModel(p, true, kPorts).ErrorText, p.fComError);
}

TEST_F(SettingsTest, OkStoresTheDialogsValues) {
    // Each pair is the typed text and the value Ok stores. Empty text, a number past the 32-bit
    // range and trailing letters all fall back to 10, while "0" is kept as 0.
    const std::pair<std::string, std::int32_t> freeSpace[] = {
        {"", 10}, {"0", 0}, {"250", 250}, {"99999999999", 10}, {"12a", 10}};
    for (const auto& [text, expected] : freeSpace) {
        TQor_Params p(env);
        p.fComError = "old error";
        TArchOptionsModel m(p, true, kPorts);
        m.FreeSpaceText = text;
        m.SelectedPort = 0;
        m.Accept();
        EXPECT_EQ(p.FFreeDiskSpace, expected) << text;
        EXPECT_EQ(p.fComError, "");
        // A fresh object re-reads the store, which proves Accept saved the values and did not only
        // set fields. Selection 0 stores "/dev/ttyS0".
        TQor_Params stored(env);
        EXPECT_EQ(stored.FFreeDiskSpace, expected) << text;
        EXPECT_EQ(stored.fComPort, "/dev/ttyS0");
    }
    // A port that is not listed leaves nothing selected: "Ok" stores an empty name.
    TQor_Params p(env);
    // This name is not in kPorts, so SelectedPort is -1 and Accept writes an empty name over the
    // stored one.
    p.fComPort = "/dev/gone";
    TArchOptionsModel m(p, true, kPorts);
    m.Accept();
    EXPECT_EQ(TQor_Params(env).fComPort, "");
}

TEST_F(SettingsTest, OnlyAnAdministratorsOkChangesTheAutostartEntry) {
    TQor_Params p(env);
    TArchOptionsModel user(p, false, kPorts);
    user.Autostart = true; // a greyed box cannot change, but even so:
    user.Accept();
    // The non-administrator's Accept does not even create the autostart folder.
    EXPECT_FALSE(std::filesystem::exists(env.AutostartDir));

    TArchOptionsModel admin(p, true, kPorts);
    admin.Autostart = true;
    admin.Accept();
    EXPECT_TRUE(TQor_Params(env).fAutoStart);
    // A new model reads the entry back, so its box starts ticked. Unticking and accepting then
    // removes the entry.
    TArchOptionsModel untick(p, true, kPorts);
    EXPECT_TRUE(untick.Autostart);
    untick.Autostart = false;
    untick.Accept();
    EXPECT_FALSE(TQor_Params(env).fAutoStart);
}

TEST_F(SettingsTest, PortIsReopenedAt9600UnderTheNewNameOrTheFailureIsRecorded) {
    TQor_Params p(env);
    FakePort port;
    port.present = {"/dev/ttyS0", "/dev/ttyUSB0"};
    port.name = "/dev/ttyS0";
    // Opened under the first name so that ApplyPortSettings has an open port to close.
    port.Open();

    p.fComPort = "/dev/ttyUSB0";
    p.fComError = "stale";
    EXPECT_TRUE(ApplyPortSettings(p, port));
    // Exactly one close: the old port is shut once before it is opened under the new name.
    EXPECT_EQ(port.closes, 1);
    EXPECT_EQ(port.name, "/dev/ttyUSB0");
    EXPECT_EQ(port.rate, TBaudRate::br9600) << "the speed the printer chose is not kept";
    EXPECT_EQ(p.fComError, "");

    p.fComPort = "/dev/ttyACM7";
    // "/dev/ttyACM7" is not in present, so Open throws. ApplyPortSettings then returns false and
    // records a message naming the port.
    EXPECT_FALSE(ApplyPortSettings(p, port));
    EXPECT_EQ(p.fComError, "/dev/ttyACM7 nie istnieje lub jest używany przez inny program.");
    EXPECT_EQ(TArchOptionsModel(p, true, kPorts).ErrorText, p.fComError) << "the next dialog shows it";
}
} // namespace

namespace {
// Which ports the settings offer and which one a typed name chooses, over a
// list and a presence check given by the test.
TEST_F(SettingsTest, PortsOfferedAreTheListedOnesAndAPresentConfiguredOne) {
    struct Case {
        const char* stored;
        std::vector<std::string> offered; // what the dialog lists
        int selected;
    };
    // A stored name that is not listed is appended after the listed ports only when IsPortPresent
    // accepts it. So "/dev/pts/7" gets index 2, while "/dev/ttyACM9" stays off the list with -1.
    const Case cases[] = {
        {"/dev/ttyUSB0", {"/dev/ttyS0", "/dev/ttyUSB0"}, 1},             // listed
        {"/dev/TTYS0", {"/dev/ttyS0", "/dev/ttyUSB0"}, 0},               // listed in another case
        {"/dev/pts/7", {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/pts/7"}, 2}, // a virtual port: offered too
        {"/dev/ttyACM9", {"/dev/ttyS0", "/dev/ttyUSB0"}, -1},            // absent: not offered
        {"", {"/dev/ttyS0", "/dev/ttyUSB0"}, -1},                        // none stored
    };
    // Ports come from kPorts, only "/dev/pts/7" counts as present, and the user is always an
    // administrator, so AutostartEnabled is true in every case.
    TOptionsSources sources;
    sources.ListPorts = [] { return kPorts; };
    sources.IsPortPresent = [](const std::string& name) { return name == "/dev/pts/7"; };
    sources.IsAdmin = [](const TSettingsEnv&) { return true; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TQor_Params p(env);
        p.fComPort = c.stored;
        TArchOptionsModel m(p, sources);
        EXPECT_EQ(m.Ports, c.offered);
        EXPECT_EQ(m.SelectedPort, c.selected);
        EXPECT_TRUE(m.AutostartEnabled);
        m.Accept();
        // Accept stores the offered spelling, so a stored "/dev/TTYS0" comes back as "/dev/ttyS0".
        EXPECT_EQ(TQor_Params(env).fComPort,
                  c.selected >= 0 ? c.offered[static_cast<std::size_t>(c.selected)] : "")
            << "what Ok stores";
    }

    using Choice = TArchOptionsModel::TPortChoice;
    // Each row is a typed name, the kind ChoosePort reports and the selection after it. A present
    // name, and even an absent one, is appended as entry 2; only an empty name clears the
    // selection.
    const std::tuple<const char*, Choice, int> typed[] = {
        {"/dev/ttyusb0", Choice::Listed, 1},
        {"/dev/pts/7", Choice::Present, 2},
        {"/dev/ttyACM9", Choice::Absent, 2},
        {"", Choice::Cleared, -1},
    };
    for (const auto& [name, choice, selected] : typed) {
        SCOPED_TRACE(name);
        TQor_Params p(env);
        // With nothing stored, the list starts as kPorts alone, so an appended name always lands
        // at index 2.
        p.fComPort.clear();
        TArchOptionsModel m(p, sources);
        EXPECT_EQ(m.ChoosePort(name), choice);
        EXPECT_EQ(m.SelectedPort, selected);
        m.Accept();
        // A listed match stores the listed spelling "/dev/ttyUSB0" rather than the typed
        // "/dev/ttyusb0". Every other choice stores the typed text, which is empty for Cleared.
        EXPECT_EQ(TQor_Params(env).fComPort, choice == Choice::Listed ? "/dev/ttyUSB0" : name);
    }
}

// A change of the other values alone keeps a stored port that is not present
// now (the command line's --free-space used to clear it).
TEST_F(SettingsTest, KeepingTheStoredPortKeepsAnAbsentOne) {
    TQor_Params p(env);
    p.fComPort = "/dev/ttyUSB7";
    TArchOptionsModel m(p, true, kPorts);
    // KeepStoredPort reports Absent yet keeps the name. This differs from the unlisted port in
    // OkStoresTheDialogsValues, which Accept replaced with an empty name.
    EXPECT_EQ(m.KeepStoredPort(), TArchOptionsModel::TPortChoice::Absent);
    m.FreeSpaceText = "20";
    m.Accept();
    TQor_Params stored(env);
    EXPECT_EQ(stored.fComPort, "/dev/ttyUSB7");
    EXPECT_EQ(stored.FFreeDiskSpace, 20);
}
} // namespace

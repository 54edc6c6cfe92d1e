// The archiver's port handling: guarded opening, the device-change re-check and
// the hang-up of the device.
#include "arhiver_fixture.h"

// A port that cannot be used is reported in ComPortError, by its cause.
struct PortErrorCase {
    const char* name;
    bool present;
    bool throwOnOpen;
    const char* error; // after the port name
};

class PortErrorTest : public ArhiverTest, public ::testing::WithParamInterface<PortErrorCase> {};

TEST_P(PortErrorTest, IsReportedAndThePortStaysClosed) {
    present = GetParam().present;
    throwOnOpen = GetParam().throwOnOpen;
    Start();
    EXPECT_FALSE(arch->PortConnected());
    std::lock_guard lk(params->SettingsLock);
    EXPECT_EQ(params->fComError, std::string(kPort) + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Ports, PortErrorTest,
                         ::testing::Values(PortErrorCase{"Absent", false, false, " nie istnieje."},
                                           PortErrorCase{
                                               "CannotBeOpened", true, true,
                                               " nie istnieje lub jest używany przez inny program."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArhiverTest, OpenedPortIsPurgedAndKeepsThePreviousError) {
    present = false;
    Start();
    {
        std::lock_guard lk(m);
        present = true;
    }
    arch->DeviceChanged();
    EXPECT_TRUE(arch->PortConnected());
    EXPECT_EQ(port->Port(), kPort);
    EXPECT_EQ(port->Log(), (std::vector<std::string>{"baud 7", "open", "purge in out"}));
    // Opening does not clear the error the last failed attempt left.
    std::lock_guard lk(params->SettingsLock);
    EXPECT_EQ(params->fComError, std::string(kPort) + " nie istnieje.");
}

TEST_F(ArhiverTest, DeviceChangeClosesAndReopensThePort) {
    Start();
    {
        std::lock_guard lk(m);
        present = false;
    }
    arch->DeviceChanged();
    EXPECT_FALSE(arch->PortConnected());
    {
        std::lock_guard lk(m);
        present = true;
    }
    arch->PostDeviceChanged(); // through the loop thread
    ASSERT_TRUE(WaitFor(devChanges, 2));
    EXPECT_TRUE(arch->PortConnected());
    EXPECT_EQ(Exchange(PlainFrame(1)).size(), 1u);
}

TEST_F(ArhiverTest, HangupClosesThePortAndReopensItWhenTheDeviceIsBack) {
    Start();
    port->ClearLog();
    port->Hangup();
    ASSERT_TRUE(WaitFor(devChanges, 1));
    EXPECT_EQ(port->Log(), (std::vector<std::string>{"close", "open", "purge in out"}));
    EXPECT_EQ(Exchange(PlainFrame(1)).size(), 1u);
}

TEST_F(ArhiverTest, HangupWhileThePortOpensIsNotLost) {
    // The device goes away in the moment the port opens: the re-check must
    // still find the dead port and open it afresh once the device is back.
    hangupsWithinOpen = 1;
    Start();
    ASSERT_TRUE(WaitFor(devChanges, 1));
    EXPECT_EQ(port->Log(),
              (std::vector<std::string>{"baud 7", "open", "purge in out", "close", "open", "purge in out"}));
    EXPECT_EQ(Exchange(PlainFrame(1)).size(), 1u);
}

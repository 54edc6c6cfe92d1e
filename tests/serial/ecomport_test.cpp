// Texts of the serial layer's errors and the speed table.
#include "link/TCustomComPort.h"

#include <gtest/gtest.h>

TEST(EComPortTest, CodeTexts) {
    // Each known code maps to a fixed text. Any other code, including 0, 4 and negative codes,
    // gives "Unknown Error #" followed by the number in decimal.
    const std::pair<int, const char*> cases[] = {
        {1, "Unable to open com port"},
        {2, "WriteFile function failed"},
        {3, "ReadFile function failed"},
        {5, "PurgeComm function failed"},
        {8, "SetCommTimeouts failed"},
        {9, "SetupComm function failed"},
        {10, "ClearCommError function failed"},
        {14, "Cannot set property while connected"},
        {4, "Unknown Error #4"},
        {0, "Unknown Error #0"},
        {-7, "Unknown Error #-7"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(EComPort::CodeText(code), text) << code;
}

TEST(EComPortTest, PortNameFollowsOnlyAnOsCode) {
    // The arguments are the code, the OS code and the port name. The message is "COM Port Error: "
    // plus the code text, with " on " and the port name added only when the OS code is not -1.
    EComPort withOs(5, 9, "/dev/ttyUSB0");
    EXPECT_STREQ(withOs.what(), "COM Port Error: PurgeComm function failed on /dev/ttyUSB0");
    EXPECT_EQ(withOs.FCode, 5);
    EXPECT_EQ(withOs.FWinCode, 9);

    EComPort withoutOs(14, -1, "/dev/ttyUSB0");
    EXPECT_STREQ(withoutOs.what(), "COM Port Error: Cannot set property while connected");
    EXPECT_EQ(withoutOs.FWinCode, -1);
}

TEST(EComPortTest, BaudRateValues) {
    EXPECT_EQ(BaudRateValue(TBaudRate::br9600), 9600);
    EXPECT_EQ(BaudRateValue(TBaudRate::br19200), 19200);
    EXPECT_EQ(BaudRateValue(TBaudRate::br115200), 115200);
    EXPECT_EQ(BaudRateValue(TBaudRate::br256000), 256000);
    // brCustom without a value falls back to 9600, and the second argument supplies the custom
    // rate.
    EXPECT_EQ(BaudRateValue(TBaudRate::brCustom), 9600);
    EXPECT_EQ(BaudRateValue(TBaudRate::brCustom, 31250), 31250);
}

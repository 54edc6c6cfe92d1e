// The single-instance record as other processes see it: a named section of
// 8 bytes, the window handle and then the count.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/instance_record.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace {
// A key of its own, so that a running archiver is not counted.
constexpr std::string_view kTestKey = "kelvostra|brantovel|test|instance-record";

struct Seen {
    std::uint32_t Window;
    std::int32_t Count;
};

// The record read through its name, as another instance would.
std::optional<Seen> ReadRecord() {
    HANDLE h = ::OpenFileMappingW(FILE_MAP_READ, FALSE, L"kelvostrabrantoveltestinstance-record");
    if (!h) return std::nullopt;
    const void* view = ::MapViewOfFile(h, FILE_MAP_READ, 0, 0, 8);
    Seen seen{};
    if (view) {
        std::memcpy(&seen, view, sizeof seen);
        ::UnmapViewOfFile(view);
    }
    ::CloseHandle(h);
    return seen;
}
} // namespace

TEST(InstanceRecord, TheSecondInstanceIsRefusedAndDoesNotUncountTheFirst) {
    EXPECT_EQ(InstanceRecordName(kSingleInstanceKey),
              "kelvostrabrantovelC0267338-C6A7-4DA8-803E-775F013E9977");
    {
        TInstanceRecord first;
        ASSERT_FALSE(first.CheckPreviousInstance(0x1234, kTestKey, 1, {}));
        auto seen = ReadRecord();
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->Window, 0x1234u);
        EXPECT_EQ(seen->Count, 1);
        {
            TInstanceRecord second;
            EXPECT_TRUE(second.CheckPreviousInstance(0, kTestKey, 1, {}));
            EXPECT_EQ(ReadRecord()->Count, 1);
        }
        EXPECT_EQ(ReadRecord()->Count, 1) << "the refused one went without uncounting";

        TInstanceRecord third; // a limit of two lets it run
        EXPECT_FALSE(third.CheckPreviousInstance(0x42, kTestKey, 2, {}));
        EXPECT_EQ(ReadRecord()->Count, 2);
        EXPECT_EQ(ReadRecord()->Window, 0x42u) << "the window of the one that counted itself last";
    }
    // Every instance ended: the record is gone, so the next one runs.
    TInstanceRecord later;
    EXPECT_FALSE(later.CheckPreviousInstance(0, kTestKey, 1, {}));
}

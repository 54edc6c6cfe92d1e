#pragma once
// The PC's local clock.
struct LocalDateTime {
    int Year, Month, Day, Hour, Minute, Second;
};

LocalDateTime LocalNow();

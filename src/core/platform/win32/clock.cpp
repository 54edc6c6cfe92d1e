/*
 * Reads the local wall-clock time, to the second, from Windows.
 */
#include "platform/clock.h"

#include <windows.h>

LocalDateTime LocalNow() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

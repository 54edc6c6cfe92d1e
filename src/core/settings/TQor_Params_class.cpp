/*
 * Holds the program's settings, read by the constructor through ReadParams. It can override text
 * fields for one run while remembering the value held before, so PersistedText can report that
 * value. It also creates the default archive folder when that folder is the one configured.
 * SettingsLock guards changes made by OverrideForRun and EnsureDefaultArchiveFolder.
 */
#include "settings/TQor_Params_class.h"

#include "common/TQor_Date.h"
#include "common/folder_path.h"
#include "common/text.h"

#include "settings/settings_dates.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {
std::string DateText(int day, int month, int year) {
    return FormatFixedDate(TQor_Date{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                                     static_cast<std::uint8_t>(day)});
}
} // namespace

std::string FirstDayOfMonthText(int year, int month) {
    return DateText(1, month, year);
}

std::string LastDayOfMonthText(int year, int month) {
    // The last day comes from DaysInMonth, so February gives 28 or 29 depending on the year.
    return DateText(static_cast<int>(DaysInMonth(static_cast<unsigned>(year), static_cast<unsigned>(month))),
                    month, year);
}

TQor_Params::TQor_Params(TSettingsEnv env) : env_(std::move(env)) {
    ReadParams();
}

void TQor_Params::OverrideForRun(std::string TQor_Params::*field, std::string value) {
    std::lock_guard lock(SettingsLock);
    bool known = false;
    for (const auto& o : runOverrides_)
        known = known || o.first == field;
    // Only the first override records the earlier value: "COM3" overridden with "COM5" and then
    // "COM7" still remembers "COM3".
    if (!known) runOverrides_.emplace_back(field, this->*field);
    this->*field = std::move(value);
}

const std::string& TQor_Params::PersistedText(std::string TQor_Params::*field) const {
    for (const auto& o : runOverrides_)
        if (o.first == field) return o.second;
    // A field never overridden returns its current value.
    return this->*field;
}

bool TQor_Params::EnsureDefaultArchiveFolder() {
    std::lock_guard lock(SettingsLock);
    std::error_code ec;
    // Only the default folder is created, and only when the configured path equals it after a
    // folder separator is appended. Other folders are only checked.
    if (!FArchiveDir.empty() && FArchiveDir == WithFolderSeparator(env_.DefaultArchiveDir.string()))
        std::filesystem::create_directories(FArchiveDir, ec);
    // Errors are captured in ec rather than thrown, so a folder that cannot be created or checked
    // simply yields false.
    return !FArchiveDir.empty() && std::filesystem::is_directory(FArchiveDir, ec);
}

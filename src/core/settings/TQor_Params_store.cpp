// Persistence of the settings object in the settings store: one table of the
// stored values drives both ReadParams and WriteParams, so that the two can
// never disagree on a name, a section or a type.
#include "settings/TQor_Params_class.h"

#include "common/folder_path.h"
#include "common/text.h"
#include "platform/program_data_folder.h"
#include "platform/program_file.h"
#include "platform/system_registry.h"
#include "settings/autostart_store.h"
#include "settings/settings_dates.h"
#include "settings/settings_store.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace {
constexpr std::string_view kSettingsKey = kSettingsKeyPath;

enum class TKind { Text, Integer, Boolean, Date };
// Defaults that are not constants.
enum class TDefault { Constant, ArchiveFolder, ReportsFolder, FirstDayOfMonth, LastDayOfMonth };

using TField = std::variant<std::string TQor_Params::*, std::int32_t TQor_Params::*, bool TQor_Params::*>;

struct TSettingDef {
    std::string_view Section;
    std::string_view ReadName;
    std::string_view WriteName; // the same value: names compare without regard to case
    TKind Kind;
    TField Field;
    TDefault Default = TDefault::Constant;
    std::string_view TextDefault = {};
    std::int32_t IntDefault = 0;
};

using P = TQor_Params;
constexpr std::string_view kDirectories = "Directories";
constexpr std::string_view kOptions = "Options";
constexpr std::string_view kCurrent = "Current cash register";
constexpr std::string_view kPeriod = "Options\\Peroid reports";
constexpr std::string_view kSearch = "Options\\Search sales";
constexpr std::string_view kFreeSpaceName = "Minimal free disk space";

// The stored values in the order in which they are read and written.
const std::array<TSettingDef, 28> kSettings{{
    {kDirectories, "Archives", "Archives", TKind::Text, &P::FArchiveDir, TDefault::ArchiveFolder},
    {kDirectories, "Reports", "Reports", TKind::Text, &P::FReportsDir, TDefault::ReportsFolder},
    {kOptions, "COM port", "COM Port", TKind::Text, &P::fComPort},
    {kOptions,
     kFreeSpaceName,
     kFreeSpaceName,
     TKind::Integer,
     &P::FFreeDiskSpace,
     TDefault::Constant,
     {},
     kDefaultFreeDiskSpace},
    {kCurrent, "Cash register", "Cash register", TKind::Text, &P::fCurrentCashRegister},
    {kCurrent, "Disk directory", "Disk directory", TKind::Text, &P::fCurrentDiskDir},
    {kCurrent,
     "Disk number",
     "Disk number",
     TKind::Integer,
     &P::fCurrentDiskNumber,
     TDefault::Constant,
     {},
     -1},
    {kCurrent, "Report file", "Report file", TKind::Text, &P::fCurrentReportFile},
    {kCurrent, "Part report send mode", "Part report send mode", TKind::Boolean, &P::fReportSendMode},
    {kPeriod, "Type", "Type", TKind::Integer, &P::FReportType},
    {kPeriod, "Mode", "Mode", TKind::Integer, &P::FReportMode, TDefault::Constant, {}, 2},
    {kPeriod, "Cash register", "Cash register", TKind::Text, &P::FRepCashReg},
    {kPeriod, "Disk", "Disk", TKind::Text, &P::FRepDisk},
    {kPeriod, "Date from", "Date from", TKind::Date, &P::FRepFrom, TDefault::FirstDayOfMonth},
    {kPeriod, "Date to", "Date to", TKind::Date, &P::FRepTo, TDefault::LastDayOfMonth},
    {kPeriod, "New page", "New page", TKind::Boolean, &P::FRepNewPage},
    {kPeriod, "Month", "Month", TKind::Text, &P::FRepMonth},
    {kSearch, "Cash register", "Cash register", TKind::Text, &P::FSearchCashReg},
    {kSearch, "Disk", "Disk", TKind::Text, &P::FSearchDisk},
    {kSearch, "Date from", "Date from", TKind::Date, &P::FSearchFrom, TDefault::FirstDayOfMonth},
    {kSearch, "Date to", "Date to", TKind::Date, &P::FSearchTo, TDefault::LastDayOfMonth},
    {kSearch, "New page", "New page", TKind::Boolean, &P::FSearchNewPage},
    {kSearch, "PTU", "PTU", TKind::Text, &P::FSearchPTU, TDefault::Constant, "22"},
    {kSearch, "PTU symbol", "PTU symbol", TKind::Text, &P::FSearchStPTU, TDefault::Constant, "A"},
    {kSearch, "Search by", "Search by", TKind::Integer, &P::FSearchBy},
    {kSearch, "Stock name", "Stock name", TKind::Text, &P::FSearchStock},
    {kSearch, "By cash register name", "By cash register name", TKind::Boolean, &P::FSearchByCashName},
    {kSearch, "Show paragon", "Show paragon", TKind::Boolean, &P::FSearchPar},
}};

std::string KeyPath(std::string_view section) {
    return std::string(kSettingsKey) + "\\" + std::string(section);
}

std::string FailedToCreateKey(std::string_view key) {
    return "Failed to create key " + std::string(key);
}

ERegistryException InvalidDataType(std::string_view name) {
    return ERegistryException("Invalid data type for '" + std::string(name) + "'");
}

// A text setting: a string or expandable string; a missing value gives the default.
std::string ReadText(const TRegistryHive& hive, const TSettingDef& def, const std::string& fallback) {
    auto v = hive.ReadValue(KeyPath(def.Section), def.ReadName);
    if (!v) return fallback;
    if (v->Type != TRegDataType::rdString && v->Type != TRegDataType::rdExpandString)
        throw InvalidDataType(def.ReadName);
    return v->Text;
}

// An integer setting: a number as it is, a string as decimal text (the default
// when it is no integer), a missing value as the default.
std::int32_t ReadInteger(const TRegistryHive& hive, const TSettingDef& def, std::int32_t fallback) {
    auto v = hive.ReadValue(KeyPath(def.Section), def.ReadName);
    if (!v) return fallback;
    switch (v->Type) {
    case TRegDataType::rdInteger:
        return static_cast<std::int32_t>(v->Number);
    case TRegDataType::rdString:
    case TRegDataType::rdExpandString: {
        std::int32_t n = 0;
        return TryStrToInt(v->Text, n) ? n : fallback;
    }
    default:
        throw InvalidDataType(def.ReadName);
    }
}

void WriteInteger(TRegistryHive& hive, const TSettingDef& def, std::int32_t number) {
    auto key = KeyPath(def.Section);
    auto existing = hive.ReadValue(key, def.WriteName);
    // A number that another writer keeps as text stays text.
    if (existing &&
        (existing->Type == TRegDataType::rdString || existing->Type == TRegDataType::rdExpandString))
        hive.WriteString(key, def.WriteName, std::to_string(number));
    else
        hive.WriteInteger(key, def.WriteName, static_cast<std::uint32_t>(number));
}

// Sets every stored field from `hive`, each missing value to its default.
void ApplyStoredValues(TQor_Params& params, const TRegistryHive& hive,
                       const std::filesystem::path& defaultArchiveDir) {
    const TQor_Date today = Today();
    const std::string firstDay = FirstDayOfMonthText(today.Year, today.Month);
    const std::string lastDay = LastDayOfMonthText(today.Year, today.Month);
    for (const auto& def : kSettings) {
        switch (def.Kind) {
        case TKind::Text: {
            std::string fallback(def.TextDefault);
            if (def.Default == TDefault::ArchiveFolder)
                fallback = WithFolderSeparator(defaultArchiveDir.string());
            std::string text = ReadText(hive, def, fallback);
            if (def.Default == TDefault::ArchiveFolder || def.Default == TDefault::ReportsFolder)
                text = WithFolderSeparator(text);
            if (def.Default == TDefault::ReportsFolder && text.empty()) text = params.FArchiveDir;
            params.*std::get<std::string TQor_Params::*>(def.Field) = std::move(text);
            break;
        }
        case TKind::Date: {
            const std::string& fallback = def.Default == TDefault::FirstDayOfMonth ? firstDay : lastDay;
            params.*std::get<std::string TQor_Params::*>(def.Field) =
                NormalizeDate(ReadText(hive, def, fallback), today);
            break;
        }
        case TKind::Integer:
            params.*std::get<std::int32_t TQor_Params::*>(def.Field) = ReadInteger(hive, def, def.IntDefault);
            break;
        case TKind::Boolean:
            params.*std::get<bool TQor_Params::*>(def.Field) = ReadInteger(hive, def, def.IntDefault) != 0;
            break;
        }
    }
}

std::filesystem::path HomeBased(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    if (value && *value && std::filesystem::path(value).is_absolute()) return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / fallbackBelowHome;
}
} // namespace

TSettingsEnv DefaultSettingsEnv(const std::filesystem::path& registryOverride) {
    TSettingsEnv env;
    auto configHome = HomeBased("XDG_CONFIG_HOME", ".config");
    const bool systemRegistry = HasSystemRegistry();
    if (!registryOverride.empty()) {
        env.RegistryFile = registryOverride;
    } else if (const char* fromEnv = std::getenv("BRANTOVEL_REGISTRY"); fromEnv && *fromEnv) {
        env.RegistryFile = fromEnv;
    } else if (systemRegistry) {
        env.Store = TSettingsStoreKind::SystemRegistry;
    } else {
        env.RegistryFile = configHome / "brantovel" / "registry.reg";
    }
    env.ProgramFile = ProgramFilePath();
    if (systemRegistry)
        env.Autostart = TAutostartKind::RunKey;
    else
        env.AutostartDir = configHome / "autostart";
    // Never the program's folder: on Linux that is /usr/bin or a build tree,
    // where a clean build would delete the fiscal records kept there; on
    // Windows it is Program Files, which an ordinary user may not write to.
    env.DefaultArchiveDir = ProgramDataFolder();
    return env;
}

void TQor_Params::SetDefaults() {
    std::lock_guard lock(SettingsLock);
    ApplyStoredValues(*this, TRegistryHive{}, env_.DefaultArchiveDir);
    fComError.clear();
    fAutoStart = false;
}

void TQor_Params::ReadParams() {
    std::lock_guard lock(SettingsLock);
    runOverrides_.clear();

    // A store that may not be opened with full access reads as empty: every
    // setting takes its default.
    const auto store = MakeSettingsStore(env_);
    store->RemoveSaveLeftovers(); // of saves a crash cut short
    const TRegistryHive hive = store->OpenWritable() ? store->Load() : TRegistryHive{};
    ApplyStoredValues(*this, hive, env_.DefaultArchiveDir);

    // A negative minimum (such as dword:ffffffff) would turn the free-space
    // check of the disk command off without a word.
    if (FFreeDiskSpace < 0)
        throw ERegistryException(store->Name() + ": \"" + std::string(kFreeSpaceName) + "\" in [" +
                                 KeyPath(kOptions) + "] is out of range: " + std::to_string(FFreeDiskSpace) +
                                 " (0 to 2147483647 megabytes)");

    // Only the entry's name counts; its command is not looked at.
    const auto run = MakeAutostartStore(env_);
    fAutoStart = false;
    if (run->OpenWritable())
        for (const auto& name : run->ValueNames())
            if (EqualsIgnoreCase(name, kAutostartValueName)) fAutoStart = true;
}

void TQor_Params::WriteParams(bool aIsAdmin) {
    std::lock_guard lock(SettingsLock);
    const auto store = MakeSettingsStore(env_);
    if (!store->OpenWritable()) throw ERegistryException(FailedToCreateKey(kSettings.front().Section));

    store->Update([this](TRegistryHive& hive) {
        for (const auto& def : kSettings) {
            auto key = KeyPath(def.Section);
            switch (def.Kind) {
            case TKind::Text:
            case TKind::Date:
                hive.WriteString(key, def.WriteName,
                                 PersistedText(std::get<std::string TQor_Params::*>(def.Field)));
                break;
            case TKind::Integer:
                WriteInteger(hive, def, this->*std::get<std::int32_t TQor_Params::*>(def.Field));
                break;
            case TKind::Boolean:
                hive.WriteString(key, def.WriteName,
                                 this->*std::get<bool TQor_Params::*>(def.Field) ? "1" : "0");
                break;
            }
        }
    });

    if (!aIsAdmin) return;
    const auto run = MakeAutostartStore(env_);
    if (!run->OpenWritable()) throw ERegistryException(FailedToCreateKey("Run"));
    if (fAutoStart)
        run->WriteValue(kAutostartValueName, env_.ProgramFile.string());
    else
        run->DeleteValue(kAutostartValueName);
}

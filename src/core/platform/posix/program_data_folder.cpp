/*
 * Picks the per-user data folder: the program's subfolder of XDG_DATA_HOME when that is set,
 * nonempty and absolute, else of HOME's .local/share, or of "/" without HOME.
 */
#include "platform/program_data_folder.h"

#include <cstdlib>

std::filesystem::path ProgramDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data && std::filesystem::path(data).is_absolute())
        return std::filesystem::path(data) / "brantovel";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".local" / "share" / "brantovel";
}

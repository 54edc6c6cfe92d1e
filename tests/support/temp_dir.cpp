/*
 * Creates a fresh folder with a random name under the system temp folder, trying up to 100 names,
 * and removes it with everything inside on destruction.
 */
#include "temp_dir.h"

#include <random>
#include <stdexcept>
#include <system_error>

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("brantovel-test-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // First gives the owner full rights on the folder again, in case a test took them away. Errors
    // go to ec instead of being thrown.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
}

// Two processes saving the shared store at the same time: every state of the
// file on disk is a whole hive, and neither writer loses the other's values.
#include <gtest/gtest.h>

#include "settings/registry_file.h"
#include "settings_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {
const std::string kCurrentKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Current cash register";
const std::string kOtherKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Other program";
constexpr int kSaves = 60;

// Each save of this program keeps "Cash register" and "Disk number" in step.
void CheckConsistent(const TRegistryHive& hive) {
    auto reg = hive.ReadValue(kCurrentKey, "Cash register");
    auto disk = hive.ReadValue(kCurrentKey, "Disk number");
    ASSERT_EQ(reg.has_value(), disk.has_value());
    if (!reg) return;
    ASSERT_EQ(disk->Type, TRegDataType::rdInteger);
    EXPECT_EQ(reg->Text, "ABC " + std::to_string(10000000 + disk->Number));
}

TEST_F(SettingsTest, ConcurrentSavesNeverTearTheFileNorLoseValues) {
    std::filesystem::create_directories(env.RegistryFile.parent_path());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other program: counts in its own key through the same store.
        int status = 0;
        try {
            TRegistryFile store(env.RegistryFile);
            for (int i = 1; i <= kSaves; ++i)
                store.Update([i](TRegistryHive& h) {
                    h.WriteInteger(kOtherKey, "Counter", static_cast<std::uint32_t>(i));
                });
        } catch (...) {
            status = 1;
        }
        _exit(status);
    }

    for (int i = 1; i <= kSaves; ++i) {
        TQor_Params p(env);
        p.fCurrentDiskNumber = i;
        p.fCurrentCashRegister = "ABC " + std::to_string(10000000 + i);
        p.WriteParams(false);
        // A reader without the lock still sees a whole file.
        TRegistryHive seen = TRegistryFile(env.RegistryFile).Load();
        CheckConsistent(seen);
        auto disk = seen.ReadValue(kCurrentKey, "Disk number");
        ASSERT_TRUE(disk);
        EXPECT_EQ(disk->Number, static_cast<std::uint32_t>(i));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    TRegistryHive final = TRegistryFile(env.RegistryFile).Load();
    CheckConsistent(final);
    EXPECT_EQ(final.ReadValue(kCurrentKey, "Disk number")->Number, static_cast<std::uint32_t>(kSaves));
    EXPECT_EQ(final.ReadValue(kOtherKey, "Counter")->Number, static_cast<std::uint32_t>(kSaves))
        << "the other program's last save survived ours";
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(env.RegistryFile.parent_path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2) << "the hive and its lock file";
}
} // namespace

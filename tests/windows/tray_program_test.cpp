// brantovel.exe, the Windows tray program: the resources the build makes for
// it (icons from the program's art, sharp at every size the shell asks for),
// and its help file beside it, which opens nothing when it is missing.
#include <gtest/gtest.h>

#include "host/help_contexts.h"
#include "html_help.h"
#include "resource_ids.h"

#include <windows.h>

#include <set>
#include <string>

namespace {
// Joins the build folder and the file name with a forward slash, then widens char by char, which
// holds for ASCII paths.
std::wstring BuildFile(const char* name) {
    const std::string path = std::string(BRANTOVEL_BINARY_DIR) + "/" + name;
    return std::wstring(path.begin(), path.end());
}

#pragma pack(push, 2)
// Mirrors one entry of a group-icon directory. pack(2) keeps it at 14 bytes so that indexing
// Entries lines up with the resource data. Id names the RT_ICON resource that holds that image.
struct IconDirEntry {
    BYTE Width;
    BYTE Height;
    BYTE Colors;
    BYTE Reserved;
    WORD Planes;
    WORD BitCount;
    DWORD BytesInRes;
    WORD Id;
};
struct IconDir {
    WORD Reserved;
    WORD Type;
    WORD Count;
    // Declared with one element but indexed up to Count, following the resource's own layout.
    IconDirEntry Entries[1];
};
#pragma pack(pop)

// The pixel sizes of the 32-bit images of an icon resource of `module`.
std::set<int> IconSizes(HMODULE module, int iconId) {
    std::set<int> sizes;
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(iconId), RT_GROUP_ICON);
    // A missing group gives an empty set, which fails the equality checks below.
    if (!found) return sizes;
    const auto* dir = static_cast<const IconDir*>(::LockResource(::LoadResource(module, found)));
    for (WORD i = 0; dir && i < dir->Count; ++i)
        if (dir->Entries[i].BitCount == 32) sizes.insert(dir->Entries[i].Width ? dir->Entries[i].Width : 256);
    return sizes;
}

class TrayProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loaded only as data and image resources, so its resources can be read without running
        // any of its code.
        module_ = ::LoadLibraryExW(BuildFile("brantovel.exe").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "brantovel.exe not built";
    }
    void TearDown() override {
        if (module_) ::FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};
} // namespace

TEST_F(TrayProgram, EveryIconHasItsOwnImageAtEachSizeTheShellUses) {
    // The sets must be equal, so an icon with an extra size fails just as one with a missing size
    // does.
    const std::set<int> traySizes{16, 20, 24, 32, 48};
    for (int id : {IDI_TRAY_GREY, IDI_TRAY_YELLOW, IDI_TRAY_GREEN, IDI_MENU_DOOR, IDI_MENU_HELP,
                   IDI_MENU_INFO, IDI_MENU_FROM_SD, IDI_MENU_COPY_TO, IDI_MENU_OPTIONS, IDI_BUTTON_REFRESH}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(IconSizes(module_, id), traySizes);
    }
    // These two icons are only required to contain the one size, not to match the tray set.
    EXPECT_TRUE(IconSizes(module_, IDI_ABOUT_PICTURE).count(48));
    EXPECT_TRUE(IconSizes(module_, IDI_PROGRAM).count(32));
}

TEST_F(TrayProgram, TheThreeStatesAreThreeDifferentPictures) {
    // Compares the raw bytes of the first image of each group. Two groups sharing one picture
    // would compare equal and fail the check. Only neighbouring pairs are compared.
    auto bytes = [this](int id) {
        const HRSRC found = ::FindResourceW(module_, MAKEINTRESOURCEW(id), RT_GROUP_ICON);
        const auto* dir = static_cast<const IconDir*>(::LockResource(::LoadResource(module_, found)));
        const HRSRC image = ::FindResourceW(module_, MAKEINTRESOURCEW(dir->Entries[0].Id), RT_ICON);
        const auto* data = static_cast<const char*>(::LockResource(::LoadResource(module_, image)));
        return std::string(data, ::SizeofResource(module_, image));
    };
    EXPECT_NE(bytes(IDI_TRAY_GREY), bytes(IDI_TRAY_YELLOW));
    EXPECT_NE(bytes(IDI_TRAY_YELLOW), bytes(IDI_TRAY_GREEN));
}

TEST_F(TrayProgram, EveryDialogTemplateIsThere) {
    for (int id : {IDD_ABOUT, IDD_OPTIONS, IDD_COPY_DISK, IDD_COPY_SD, IDD_COPY_PROGRESS}) {
        SCOPED_TRACE(id);
        EXPECT_NE(::FindResourceW(module_, MAKEINTRESOURCEW(id), RT_DIALOG), nullptr);
    }
}

TEST(TrayHelp, TheHelpFileLiesBesideTheProgram) {
    const DWORD attributes = ::GetFileAttributesW(BuildFile("Brantovel.chm").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(TrayHelp, AMissingHelpFileOpensNothing) {
    // The constructor gets a path that does not exist.
    const THtmlHelp help(BuildFile("no-such-help.chm"));
    // Both calls return false with no owner window and open no viewer.
    EXPECT_FALSE(help.ShowContents(nullptr));
    EXPECT_FALSE(help.ShowContext(nullptr, kHelpSettings));
}

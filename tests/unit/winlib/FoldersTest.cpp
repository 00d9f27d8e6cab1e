// The folder routines of the layer: which paths count as full paths, which
// may have a tree deleted below them, and making a folder with every missing
// parent.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "winlib/Folders.h"

namespace {

TEST(FolderRoutines, OnlyFullPathsCountAndOnlyBelowARootMayBeDeleted) {
    const struct {
        const char* path;
        bool absolute;
        bool deletable;
    } cases[] = {
        {"C:\\Quonel\\", true, true},
        {"C:\\Games\\Quonel", true, true},
        {"\\\\server\\share\\Quonel", true, true},
        {"z:\\", true, false},
        {"C:\\\\", true, false},
        {"\\\\server\\share", true, false},
        {"\\\\server\\share\\", true, false},
        {"Quonel\\", false, false},
        {"C:Quonel", false, false},
        {"\\Quonel", false, false},
        {"\\\\server", false, false},
        {"\\\\\\share", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(winlib::IsAbsolutePath(c.path), c.absolute) << c.path;
        EXPECT_EQ(winlib::IsDeletableFolderPath(c.path), c.deletable) << c.path;
    }
}

TEST(FolderRoutines, ForceDirectoriesMakesEveryMissingParent) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string root = std::string(temp) + "vq-unit-force\\";
    const std::string deep = root + "a\\b\\c\\";
    EXPECT_TRUE(winlib::ForceDirectories(deep));
    EXPECT_TRUE(winlib::DirectoryExists(deep));
    EXPECT_TRUE(winlib::ForceDirectories(deep)) << "an existing folder passes";
    EXPECT_FALSE(winlib::ForceDirectories(root + "x|y\\z")) << "a forbidden name";
    EXPECT_FALSE(winlib::DirectoryExists(root + "x|y"));
    // A file where a folder should be.
    const std::string file = root + "file";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_FALSE(winlib::ForceDirectories(file + "\\sub"));
    EXPECT_FALSE(winlib::ForceDirectories("Q:\\missing drive\\x")) << "a drive that is not there";
    DeleteFileA(file.c_str());
    for (const std::string& d : {root + "a\\b\\c", root + "a\\b", root + "a", root}) RemoveDirectoryA(d.c_str());
}

}  // namespace

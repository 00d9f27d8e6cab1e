// The folder routines behind the settings page's Next: which paths count as
// full paths, and making a folder with every missing parent.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "winlib/Folders.h"

namespace {

TEST(FolderRoutines, OnlyFullPathsCount) {
    const struct {
        const char* path;
        bool absolute;
    } cases[] = {
        {"C:\\Quonel\\", true}, {"z:\\", true},           {"\\\\server\\share\\Quonel", true},
        {"Quonel\\", false},    {"C:Quonel", false},      {"\\Quonel", false},
        {"\\\\server", false},  {"\\\\\\share", false},   {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(winlib::IsAbsolutePath(c.path), c.absolute) << c.path;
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

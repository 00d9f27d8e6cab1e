// The folder routines of the layer: which paths count as full paths, which
// may have a tree deleted below them, and making a folder with every missing
// parent.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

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

// The folder as the system will treat it, worked out from the text alone.
TEST(FolderRoutines, NormalisedAsTheSystemReadsThePath) {
    const struct {
        const char* path;
        const char* folder;  // nullptr: names no folder
    } cases[] = {
        {"C:\\Program Files\\Quonel", "C:\\Program Files\\Quonel\\"},
        {"C:\\Program Files\\Quonel   ", "C:\\Program Files\\Quonel\\"},
        {"C:\\Program Files\\Quonel...", "C:\\Program Files\\Quonel\\"},
        {"C:\\Program Files\\Quonel . \\", "C:\\Program Files\\Quonel\\"},
        {"C:\\Games  \\Quonel", "C:\\Games\\Quonel\\"},  // every step, not only the last
        {"C:/Games/Quonel/", "C:\\Games\\Quonel\\"},
        {"C:\\Games\\\\\\Quonel", "C:\\Games\\Quonel\\"},
        {"C:\\Games\\.\\Quonel\\.", "C:\\Games\\Quonel\\"},
        {"C:\\Games\\Old\\..\\Quonel", "C:\\Games\\Quonel\\"},
        {"C:\\..\\..\\Quonel", "C:\\Quonel\\"},  // never above the root
        {"C:\\Quonel\\..", "C:\\"},
        {"c:\\ Quonel", "c:\\ Quonel\\"},  // leading blanks are part of the name
        {"\\\\server\\share\\Quonel. ", "\\\\server\\share\\Quonel\\"},
        {"//server/share/../Quonel", "\\\\server\\share\\Quonel\\"},
        {"C:\\Games\\...\\Quonel", nullptr},  // nothing left of a step
        {"C:\\Games\\ \\Quonel", nullptr},
        {"C:\\Quonel|Games", nullptr},
        {"C:\\Quonel?", nullptr},
        {"C:\\Quonel\\a:b", nullptr},
        {"C:\\Quonel\\con", nullptr},
        {"C:\\Quonel\\NUL.txt", nullptr},
        {"C:\\Quonel\\LPT1 ", nullptr},
        {"C:\\Quonel\\COM0", "C:\\Quonel\\COM0\\"},
        {"C:\\Quonel\\console", "C:\\Quonel\\console\\"},
        {"\\\\.\\C:\\Quonel", nullptr},
        {"\\\\?\\C:\\Quonel", nullptr},
        {"Quonel\\relative", nullptr},
        {"C:Quonel", nullptr},
        {"\\Quonel", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string folder = "untouched";
        const bool named = winlib::NormaliseFolderPath(c.path, folder);
        EXPECT_EQ(named, c.folder != nullptr) << c.path;
        if (named && c.folder) {
            EXPECT_EQ(folder, c.folder) << c.path;
        }
    }
}

TEST(FolderRoutines, ForceDirectoriesMakesEveryMissingParent) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string root = std::string(temp) + "vq-unit-force\\";
    const std::string deep = root + "a\\b\\c\\";
    for (const std::string& d : {root + "a\\b\\c", root + "a\\b", root + "a", root}) RemoveDirectoryA(d.c_str());
    std::vector<std::string> made;
    EXPECT_TRUE(winlib::ForceDirectories(deep, nullptr, &made));
    EXPECT_TRUE(winlib::DirectoryExists(deep));
    EXPECT_EQ(made, (std::vector<std::string>{root.substr(0, root.size() - 1), root + "a", root + "a\\b",
                                              root + "a\\b\\c"}))
        << "the folders it made, the outermost first";
    made.clear();
    EXPECT_TRUE(winlib::ForceDirectories(deep, nullptr, &made)) << "an existing folder passes";
    EXPECT_TRUE(made.empty()) << "and nothing is made";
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

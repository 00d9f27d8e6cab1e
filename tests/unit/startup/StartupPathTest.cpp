#include <gtest/gtest.h>

#include "engine/SetupRim.h"

namespace {

TEST(PathRoutines, AddAndStripTrailingBackslash) {
    const struct {
        const char* in;
        const char* added;
        const char* stripped;
    } cases[] = {
        {"", "", ""},
        {"C:", "C:\\", "C:"},
        {"C:\\", "C:\\", "C:"},
        {"C:\\A\\", "C:\\A\\", "C:\\A"},
        {"C:\\A\\\\", "C:\\A\\\\", "C:\\A\\"},  // at most one is removed
        {"C:\\A", "C:\\A\\", "C:\\A"},
    };
    for (const auto& c : cases) {
        std::string path = c.in;
        vq::AddTrailingBackslash(path);
        EXPECT_EQ(path, c.added) << c.in;
        EXPECT_EQ(vq::StripTrailingBackslash(c.in), c.stripped) << c.in;
    }
}

TEST(PathRoutines, FolderOfAnUninstallString) {
    const struct {
        const char* value;
        bool found;
        const char* folder;
    } cases[] = {
        {"C:\\Program Files\\VQuonel\\uninstall.exe", true, "C:\\Program Files\\VQuonel\\"},
        {"D:\\Games\\VQuonel\\uninstall.exe", true, "D:\\Games\\VQuonel\\"},
        {"C:\\A\\B\\", true, "C:\\A\\"},  // the last character is never examined
        {"\"C:\\Program Files\\VQuonel\\uninstall.exe\"", true, "C:\\Program Files\\VQuonel\\"},
        {"\"C:\\Program Files\\VQuonel\\uninstall.exe\" /S", true, "C:\\Program Files\\VQuonel\\"},
        {"\"C:\\Unclosed\\uninstall.exe", true, "\"C:\\Unclosed\\"},  // no closing quote: the plain rule
        {"uninstall.exe", false, ""},
        {"\\", false, ""},  // no "\" before the last character
        {"x\\", false, ""},
        {"\"\"", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string folder = "unchanged";
        EXPECT_EQ(vq::FolderOfUninstallString(c.value, folder), c.found) << c.value;
        if (c.found) EXPECT_EQ(folder, c.folder) << c.value;
        else EXPECT_EQ(folder, "unchanged") << c.value;
    }
}

}  // namespace

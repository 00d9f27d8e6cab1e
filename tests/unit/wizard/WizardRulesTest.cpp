// The folder rule behind the settings page's Next (the folder routines it
// calls are tested with winlib).
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

#include "winlib/Folders.h"
#include "winlib/TextUtil.h"
#include "wizard/VQSetupForm.h"

namespace {

TEST(FolderRule, TheProductWordAnywhereInAnyCase) {
    const struct {
        const char* path;
        bool passes;
    } cases[] = {
        {"C:\\Program Files\\Quonel\\", true},
        {"D:\\QUONEL", true},
        {"C:\\MyQuonelGames\\", true},
        {"E:\\Quonel\\Lessons\\", true},
        {"Q:\\uonel\\", false},             // the drive letter does not join the word
        {"quonel:\\", true},                // the whole text counts, drive part included
        {"C:\\Program Files\\VQuonel\\", true},  // the proposed folder of a first installation
        {"C:\\Program Files\\Games\\", false},
        {"C:\\Quone\\l\\", false},
        {"C:\\Quon el\\", false},
        {"C:\\Квонель\\", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VQSetupForm::FollowsPathRule(c.path), c.passes) << c.path;
    }
}

TEST(FolderRule, TypedFolderTakesSlashesAsBackslashes) {
    const struct {
        const char* typed;
        const char* folder;
    } cases[] = {
        {"C:/Games/Quonel", "C:\\Games\\Quonel\\"},
        {"C:/Games/Quonel/", "C:\\Games\\Quonel\\"},
        {"C:\\Games/Quonel", "C:\\Games\\Quonel\\"},
        {"//server/share/Quonel", "\\\\server\\share\\Quonel\\"},
        {"C:\\Games\\Quonel\\", "C:\\Games\\Quonel\\"},
        {"C:\\Games\\Quonel   ", "C:\\Games\\Quonel\\"},  // as the system reads it
        {"C:\\Games\\..\\Quonel", "C:\\Quonel\\"},
        {"Quonel/relative", "Quonel\\relative\\"},  // names no folder: kept as typed
        {"C:\\Quonel|x", "C:\\Quonel|x\\"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(VQSetupForm::FolderFromTypedText(c.typed), c.folder) << c.typed;
    bool named = true;
    VQSetupForm::FolderFromTypedText("Quonel", &named);
    EXPECT_FALSE(named);
    VQSetupForm::FolderFromTypedText("C:\\Quonel", &named);
    EXPECT_TRUE(named);
}

// Folders whose names the ANSI code page cannot write: Greek letters lie
// outside both 1251 and 1252 (code page 65001 writes every name, the path
// itself comes back there). The folder picker hands its result through
// winlib::AnsiPath, so the layer's routine is tested here beside it.
class AnsiPaths : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"vq-unit-ansi";
        greek_ = root_ + L"\\\x03A0\x03B1\x03B9\x03C7\x03BD\x03AF\x03B4\x03B9\x03B1 Quonel";  // Παιχνίδια
        CreateDirectoryW(root_.c_str(), nullptr);
        ASSERT_TRUE(CreateDirectoryW(greek_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        HANDLE mark = CreateFileW((greek_ + L"\\mark.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(mark, INVALID_HANDLE_VALUE);
        CloseHandle(mark);
    }
    void TearDown() override {
        DeleteFileW((greek_ + L"\\mark.txt").c_str());
        RemoveDirectoryW(greek_.c_str());
        RemoveDirectoryW(root_.c_str());
    }
    std::wstring root_, greek_;
};

TEST_F(AnsiPaths, PathsTheCodePageWritesStayAsTheyAre) {
    // A letter of this locale's code page: Cyrillic zhe in 1251, e acute in 1252.
    const wchar_t letter = GetACP() == 1251 ? L'\x0436' : L'\x00E9';
    const std::wstring path = std::wstring(L"C:\\Games\\Quonel ") + letter + L"\\missing";
    char expected[64] = {};
    WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, expected, sizeof(expected), nullptr, nullptr);
    EXPECT_EQ(winlib::AnsiPath(path.c_str()), expected);
    EXPECT_EQ(winlib::AnsiPath(L"C:\\Program Files\\Quonel"), "C:\\Program Files\\Quonel");
    EXPECT_EQ(winlib::AnsiPath(L""), "");
}

TEST_F(AnsiPaths, OtherPathsTakeTheirShortFormOrNone) {
    if (GetACP() == CP_UTF8) {
        EXPECT_EQ(winlib::WideFromAnsi(winlib::AnsiPath(greek_.c_str())).data(), greek_);
        const std::wstring missing = root_ + L"\\\x0142\x00F3" L"d\x017A";
        EXPECT_EQ(winlib::WideFromAnsi(winlib::AnsiPath(missing.c_str())).data(), missing);
        return;
    }
    const std::string ansi = winlib::AnsiPath(greek_.c_str());
    ASSERT_FALSE(ansi.empty()) << "the existing folder has a short form";
    EXPECT_EQ(ansi.find('?'), std::string::npos) << ansi;
    EXPECT_TRUE(winlib::DirectoryExists(ansi)) << ansi;
    EXPECT_NE(GetFileAttributesA((ansi + "\\mark.txt").c_str()), INVALID_FILE_ATTRIBUTES) << "the same folder";

    // No short form of what does not exist, and no "best fit" letter that
    // would name another file (l with stroke is "l" to code page 1252).
    EXPECT_EQ(winlib::AnsiPath((greek_ + L"\\missing").c_str()), "");
    EXPECT_EQ(winlib::AnsiPath((root_ + L"\\\x0142\x00F3" L"d\x017A").c_str()), "");  // Łódź, not "Lodz"
}

TEST_F(AnsiPaths, FolderPickerResultNamesTheChosenFolder) {
    LPITEMIDLIST items = ILCreateFromPathW(greek_.c_str());
    ASSERT_NE(items, nullptr);
    std::string folder = "unchanged";
    EXPECT_TRUE(VQSetupForm::FolderOfItemList(items, folder));
    ILFree(items);
    EXPECT_EQ(folder, winlib::AnsiPath(greek_.c_str()));
    EXPECT_NE(GetFileAttributesA((folder + "\\mark.txt").c_str()), INVALID_FILE_ATTRIBUTES) << folder;
}

}  // namespace

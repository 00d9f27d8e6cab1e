// Folder discovery against the real registry of the prefix the test runs in.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "UnitSupport.h"
#include "driver/Commons.h"
#include "engine/SetupRim.h"
#include "testdriver/TestDriver.h"

namespace {

constexpr const char* kNative = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";
constexpr const char* kWow = "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";
constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Raw registry access in the native view, independent of the code under test.
struct Raw {
    static std::optional<std::string> Read(HKEY root, const char* key, const char* name, DWORD* type = nullptr) {
        HKEY k = nullptr;
        if (RegOpenKeyExA(root, key, 0, KEY_READ | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS) return std::nullopt;
        char buffer[1024] = {};
        DWORD size = sizeof(buffer) - 1;
        DWORD t = 0;
        const LONG rc = RegQueryValueExA(k, name, nullptr, &t, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(k);
        if (rc != ERROR_SUCCESS) return std::nullopt;
        if (type) *type = t;
        return std::string(buffer, size ? size - (buffer[size - 1] == 0 ? 1 : 0) : 0);
    }
    static void Write(HKEY root, const char* key, const char* name, const std::string& value, DWORD type = REG_SZ) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(k);
    }
    static void DeleteValue(HKEY root, const char* key, const char* name) {
        HKEY k = nullptr;
        if (RegOpenKeyExA(root, key, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS) return;
        RegDeleteValueA(k, name);
        RegCloseKey(k);
    }
    static void DeleteKey(const char* key) {
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &k) == ERROR_SUCCESS) {
            RegDeleteTreeA(k, nullptr);
            RegCloseKey(k);
            RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, 0);
        }
    }
};

// Puts a Shell Folders value back as it was when the test ends.
class SavedValue {
public:
    SavedValue(HKEY root, const char* name) : root_(root), name_(name) {
        saved_ = Raw::Read(root, kShellFolders, name, &type_);
    }
    ~SavedValue() {
        if (saved_) Raw::Write(root_, kShellFolders, name_, *saved_, type_);
        else Raw::DeleteValue(root_, kShellFolders, name_);
    }

private:
    HKEY root_;
    const char* name_;
    std::optional<std::string> saved_;
    DWORD type_ = REG_SZ;
};

class Discover : public ::testing::Test {
protected:
    void SetUp() override {
        unittest::ResetSetupContext();
        Raw::DeleteKey(kNative);
        Raw::DeleteKey(kWow);
        programFiles_ = Raw::Read(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir")
                            .value_or("");
    }
    void TearDown() override {
        Raw::DeleteKey(kNative);
        Raw::DeleteKey(kWow);
        vq::DoneCommons();
    }
    std::string programFiles_;
};

TEST_F(Discover, DefaultTargetAndStartMenuFolders) {
    ASSERT_TRUE(vq::DiscoverFolders());
    const auto& c = vq::SetupContext;
    EXPECT_EQ(c.InstallDir, programFiles_ + "\\VQuonel\\");
    EXPECT_TRUE(c.WowUninstallKey.empty());
    EXPECT_EQ(c.UninstallKey, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
    EXPECT_EQ(c.CommonProgramsDir,
              *Raw::Read(HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs") + "\\");
    EXPECT_EQ(c.CommonDesktopDir, *Raw::Read(HKEY_LOCAL_MACHINE, kShellFolders, "Common Desktop") + "\\");
    EXPECT_EQ(c.UserProgramsDir, *Raw::Read(HKEY_CURRENT_USER, kShellFolders, "Programs") + "\\");
    EXPECT_EQ(c.StartMenuDir, c.CommonProgramsDir + "Quonel\\");
    EXPECT_EQ(c.UserStartMenuDir, c.UserProgramsDir + "Quonel\\");
    EXPECT_EQ(c.UserStartMenuDirEn, c.UserProgramsDir + "Quonel\\");
    EXPECT_TRUE(c.IsAdmin);
    EXPECT_EQ(c.Registry->CurrentKey(), nullptr) << "no key stays open";
}

TEST_F(Discover, EarlierInstallationWhereverItIsRegistered) {
    if (!vq::SetupContext.Is64BitWindows) GTEST_SKIP() << "the WOW6432Node branch exists on 64-bit Windows only";
    const struct {
        const char* what;
        const char* native;
        const char* wow;
        const char* installDir;
        const char* wowKey;
    } cases[] = {
        {"neither", nullptr, nullptr, nullptr, ""},
        {"native only", "D:\\Games\\VQuonel\\uninstall.exe", nullptr, "D:\\Games\\VQuonel\\", ""},
        {"native, quoted", "\"E:\\My Games\\VQuonel\\uninstall.exe\"", nullptr, "E:\\My Games\\VQuonel\\", ""},
        {"WOW6432Node only", nullptr, "C:\\Old\\Quonel\\uninstall.exe", "C:\\Old\\Quonel\\", kWow},
        {"both: the native entry wins", "D:\\New\\uninstall.exe", "C:\\Old\\uninstall.exe", "D:\\New\\", ""},
        {"unusable native value: the WOW6432Node entry", "uninstall.exe", "C:\\Old\\uninstall.exe", "C:\\Old\\", kWow},
    };
    for (const auto& c : cases) {
        Raw::DeleteKey(kNative);
        Raw::DeleteKey(kWow);
        if (c.native) Raw::Write(HKEY_LOCAL_MACHINE, kNative, "UninstallString", c.native);
        if (c.wow) Raw::Write(HKEY_LOCAL_MACHINE, kWow, "UninstallString", c.wow);
        ASSERT_TRUE(vq::DiscoverFolders()) << c.what;
        const std::string expected = c.installDir ? c.installDir : programFiles_ + "\\VQuonel\\";
        EXPECT_EQ(vq::SetupContext.InstallDir, expected) << c.what;
        EXPECT_EQ(vq::SetupContext.WowUninstallKey, c.wowKey) << c.what;
    }
}

TEST_F(Discover, MissingShellFolderValues) {
    SavedValue commonPrograms(HKEY_LOCAL_MACHINE, "Common Programs");
    SavedValue commonDesktop(HKEY_LOCAL_MACHINE, "Common Desktop");
    Raw::DeleteValue(HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs");
    Raw::DeleteValue(HKEY_LOCAL_MACHINE, kShellFolders, "Common Desktop");
    ASSERT_TRUE(vq::DiscoverFolders());
    const auto& c = vq::SetupContext;
    EXPECT_EQ(c.CommonDesktopDir, "");
    EXPECT_EQ(c.CommonProgramsDir, c.UserProgramsDir) << "falls back to the user's programs folder";
    EXPECT_EQ(c.StartMenuDir, c.UserProgramsDir + "Quonel\\");
}

TEST_F(Discover, UnreadableUserProgramsValueIsReported) {
    SavedValue programs(HKEY_CURRENT_USER, "Programs");
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    const DWORD binary = 7;
    RegSetValueExA(k, "Programs", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&binary), sizeof(binary));
    RegCloseKey(k);

    vqtest::BoxAnswerer answerer({});
    EXPECT_FALSE(vq::DiscoverFolders());
    const auto boxes = answerer.Finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Quonel");
    EXPECT_EQ(boxes[0].text, vq::SetupContext.RussianLocale ? vqtest::Utf8FromCp1251("Нет доступа к системному реестру")
                                                            : "No access to system registry");
    const auto& c = vq::SetupContext;
    EXPECT_TRUE(c.InstallDir.empty());
    EXPECT_TRUE(c.StartMenuDir.empty());
    EXPECT_TRUE(c.UninstallKey.empty());
    EXPECT_FALSE(c.CommonDesktopDir.empty()) << "what the machine-wide steps found stays";
    EXPECT_EQ(c.Registry->CurrentKey(), nullptr);
}

TEST_F(Discover, RussianModeNamesTheStartMenuFolderAfterTheRussianName) {
    vq::SetupContext.ProgramName = "Квонель";
    vq::SetupContext.RussianLocale = true;
    ASSERT_TRUE(vq::DiscoverFolders());
    EXPECT_EQ(vq::SetupContext.StartMenuDir, vq::SetupContext.CommonProgramsDir + "Квонель\\");
    vq::SetupContext.RussianLocale = false;
    ASSERT_TRUE(vq::DiscoverFolders());
    EXPECT_EQ(vq::SetupContext.StartMenuDir, vq::SetupContext.CommonProgramsDir + "Quonel\\");
    EXPECT_EQ(vq::SetupContext.UserStartMenuDir, vq::SetupContext.UserProgramsDir + "Квонель\\");
}

TEST_F(Discover, EarlierEntryThatIsNoTextMeansNoEarlierInstallation) {
    const struct {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"a number", REG_DWORD, {1, 0, 0, 0}},
        {"binary data", REG_BINARY, {'C', ':', '\\', 0xFF}},
        {"a list of texts", REG_MULTI_SZ, {'C', ':', '\\', 'u', '.', 'e', 'x', 'e', 0, 0}},
        {"no data at all", REG_NONE, {}},
    };
    for (const auto& c : cases) {
        Raw::DeleteKey(kNative);
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kNative, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                                  &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(k, "UninstallString", 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        RegCloseKey(k);
        vqtest::BoxAnswerer answerer({});
        EXPECT_TRUE(vq::DiscoverFolders()) << c.what;
        EXPECT_TRUE(answerer.Finish().empty()) << c.what << ": no message";
        EXPECT_EQ(vq::SetupContext.InstallDir, programFiles_ + "\\VQuonel\\") << c.what << ": the default folder";
        EXPECT_FALSE(vq::SetupContext.StartMenuDir.empty()) << c.what;
        EXPECT_EQ(vq::SetupContext.Registry->CurrentKey(), nullptr) << c.what;
    }
}

TEST_F(Discover, FolderOutsideTheCodePageComesAsItsShortForm) {
    // A user folder with Greek letters, outside code pages 1251 and 1252;
    // code page 65001 writes them, and there the folder comes as it is.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring programs =
        std::wstring(temp) + L"\x03A0\x03C1\x03BF\x03B3\x03C1\x03AC\x03BC\x03BC\x03B1\x03C4\x03B1";
    ASSERT_TRUE(CreateDirectoryW(programs.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    SavedValue saved(HKEY_CURRENT_USER, "Programs");
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    RegSetValueExW(k, L"Programs", 0, REG_SZ, reinterpret_cast<const BYTE*>(programs.c_str()),
                   static_cast<DWORD>((programs.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);

    ASSERT_TRUE(vq::DiscoverFolders());
    const std::string& found = vq::SetupContext.UserProgramsDir;
    wchar_t shortForm[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(programs.c_str(), shortForm, MAX_PATH), 0u);
    char expected[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, GetACP() == CP_UTF8 ? programs.c_str() : shortForm, -1, expected, MAX_PATH,
                        nullptr, nullptr);
    EXPECT_EQ(found, std::string(expected) + "\\");
    EXPECT_EQ(found.find('?'), std::string::npos) << found;
    EXPECT_NE(GetFileAttributesA(found.c_str()), INVALID_FILE_ATTRIBUTES) << "names the folder: " << found;
    EXPECT_EQ(vq::SetupContext.UserStartMenuDir, found + "Quonel\\");
    RemoveDirectoryW(programs.c_str());
}

}  // namespace

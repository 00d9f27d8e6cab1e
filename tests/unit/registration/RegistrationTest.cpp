#include <gtest/gtest.h>

#include <objbase.h>
#include <shobjidl.h>

#include <fstream>

#include "UnitSupport.h"
#include "driver/Commons.h"
#include "engine/SetupRim.h"
#include "product/Product.h"
#include "testdriver/TestDriver.h"
#include "testdriver/UnixLinks.h"

namespace {

std::string TempFolder(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + name + "\\";
    vq::DeleteFolderTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void WriteBytes(const std::string& path, size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(FolderSize, CountsEveryFileBelowTheFolder) {
    const std::string root = TempFolder("vq-size");
    EXPECT_EQ(vq::FolderSizeKb(root), 0) << "empty folder";
    EXPECT_EQ(vq::FolderSizeKb(""), -1);
    EXPECT_EQ(vq::FolderSizeKb(root + "missing"), -1);
    WriteBytes(root + "a.bin", 1023);
    WriteBytes(root + "b.bin", 1);
    EXPECT_EQ(vq::FolderSizeKb(root), 1);
    EXPECT_EQ(vq::FolderSizeKb(vq::StripTrailingBackslash(root)), 1) << "with or without the final backslash";
    CreateDirectoryA((root + "sub").c_str(), nullptr);
    CreateDirectoryA((root + "sub\\deeper").c_str(), nullptr);
    WriteBytes(root + "sub\\deeper\\c.bin", 3 * 1024);
    WriteBytes(root + "sub\\hidden.bin", 2048);
    SetFileAttributesA((root + "sub\\hidden.bin").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(vq::FolderSizeKb(root), 6) << "1 + 3 + 2 KiB, hidden and system files included";
    SetFileAttributesA((root + "sub\\hidden.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
    vq::DeleteFolderTree(root);
}

// Links below the folder are neither walked nor counted: two links back to the
// folder itself (a loop) and a link to a folder outside it add nothing, and
// the walk ends at once.
TEST(FolderSize, CountsNoLinkAndEndsOnALoop) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // Links an earlier run left go from the Unix side, which follows none.
    testdriver::RemoveTreeFromUnix(vqtest::WideFromUtf8(std::string(temp) + "vq-size-links"));
    const std::string root = TempFolder("vq-size-links");
    const std::string outside = TempFolder("vq-size-outside");
    WriteBytes(root + "a.bin", 2048);
    CreateDirectoryA((root + "sub").c_str(), nullptr);
    WriteBytes(root + "sub\\b.bin", 1024);
    WriteBytes(outside + "big.bin", 64 * 1024);
    const std::wstring wroot = vqtest::WideFromUtf8(vq::StripTrailingBackslash(root));
    ASSERT_TRUE(testdriver::PlantUnixLink(wroot + L"\\a", wroot));
    ASSERT_TRUE(testdriver::PlantUnixLink(wroot + L"\\sub\\b", wroot));
    ASSERT_TRUE(testdriver::PlantUnixLink(wroot + L"\\out", vqtest::WideFromUtf8(vq::StripTrailingBackslash(outside))));
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(vq::FolderSizeKb(root), 3) << "2 + 1 KiB: the real files once, nothing behind a link";
    EXPECT_LT(GetTickCount64() - start, 5000u);
    testdriver::RemoveTreeFromUnix(wroot);
    vq::DeleteFolderTree(outside);
}

TEST(DeleteFolderTree, RemovesTheTreeAndOnlyFullPaths) {
    const std::string root = TempFolder("vq-delete");
    CreateDirectoryA((root + "a").c_str(), nullptr);
    WriteBytes(root + "a\\f.txt", 10);
    vq::DeleteFolderTree(root);
    EXPECT_FALSE(Exists(root));
    vq::DeleteFolderTree(root);  // a missing folder is no error

    // A relative path (as a missing Start-menu folder would give) is never
    // resolved against the current folder and deleted.
    const std::string work = TempFolder("vq-delete-relative");
    SetCurrentDirectoryA(work.c_str());
    CreateDirectoryA("Quonel", nullptr);
    WriteBytes(work + "Quonel\\keep.txt", 10);
    vq::DeleteFolderTree("Quonel\\");
    EXPECT_TRUE(Exists(work + "Quonel\\keep.txt"));
    SetCurrentDirectoryA("C:\\");
    vq::DeleteFolderTree(work);
}

TEST(InstallDate, EightDigitsOfToday) {
    const std::string date = vq::FormatInstallDate();
    ASSERT_EQ(date.size(), 8u);
    SYSTEMTIME now;
    GetLocalTime(&now);
    char expected[16];
    std::snprintf(expected, sizeof(expected), "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    EXPECT_EQ(date, expected);
}

class ShellLinks : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
};

// A Russian link name and description: the program's own texts, right in the
// link on every code page; the folder and the target as the system gave them.
TEST_F(ShellLinks, CarriesTargetFolderDescriptionIconAndShowCommand) {
    const std::string folder = TempFolder("vq-links");
    const std::string target = "C:\\Games\\Quonel\\VQuonel.exe";
    const winlib::Utf16Text link = winlib::SystemText(folder) + "Квонель.lnk";
    vq::CreateShellLink(winlib::SystemText(target), link, "", "Квонель-Вердикс", 0);
    const std::wstring expectedName = winlib::WideFromAnsi(folder).data() + std::wstring(L"Квонель.lnk");
    ASSERT_EQ(std::wstring(link.c_str()), expectedName);
    ASSERT_NE(GetFileAttributesW(expectedName.c_str()), INVALID_FILE_ATTRIBUTES);

    winlib::ComPtr<IShellLinkW> shell;
    ASSERT_TRUE(SUCCEEDED(
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shell.ReceiveVoid())));
    winlib::ComPtr<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(shell->QueryInterface(IID_IPersistFile, file.ReceiveVoid())));
    ASSERT_TRUE(SUCCEEDED(file->Load(expectedName.c_str(), STGM_READ)));
    wchar_t text[MAX_PATH] = {};
    shell->GetWorkingDirectory(text, MAX_PATH);
    EXPECT_STREQ(text, L"C:\\Games\\Quonel\\");
    shell->GetDescription(text, MAX_PATH);
    EXPECT_STREQ(text, L"Квонель-Вердикс");
    int index = -1;
    shell->GetIconLocation(text, MAX_PATH, &index);
    EXPECT_STREQ(text, L"C:\\Games\\Quonel\\VQuonel.exe");
    EXPECT_EQ(index, 0);
    shell->GetArguments(text, MAX_PATH);
    EXPECT_STREQ(text, L"");
    std::ifstream in(expectedName.c_str(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 64u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[60]), SW_SHOW) << "the header's show command";
    in.close();

    vq::CreateShellLink(winlib::SystemText(target), winlib::SystemText(folder + "no such folder\\x.lnk"), "", "d",
                        0);  // silent failure
    EXPECT_FALSE(Exists(folder + "no such folder\\x.lnk"));
    vq::DeleteFolderTree(folder);
}

// The installation sequence's own failures, on a machine-wide key.
class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        unittest::ResetSetupContext();
        auto& c = vq::SetupContext;
        c.FullTitleRu = "Квонель-Вердикс";
        c.FullTitleEn = "Quonel & Verdix";
        c.VersionMajor = 7700;
        c.VersionMinor = -1;
        root_ = TempFolder("vq-registration");
        c.InstallDir = root_ + "Install\\";
        c.StartMenuDir = root_ + "Programs\\Quonel\\";
        c.UserStartMenuDir = root_ + "User\\Quonel\\";
        c.UserStartMenuDirEn = root_ + "User\\Quonel En\\";
        c.CommonDesktopDir = root_ + "Desktop\\";
        c.UninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
        CreateDirectoryA((root_ + "Programs").c_str(), nullptr);
        CreateDirectoryA((root_ + "User").c_str(), nullptr);
        c.Registry->SetRootKey(HKEY_LOCAL_MACHINE);
        c.Registry->DeleteKey(c.UninstallKey + "VQuonel");
    }
    void TearDown() override {
        vq::SetupContext.Registry->SetRootKey(HKEY_LOCAL_MACHINE);
        vq::SetupContext.Registry->DeleteKey(vq::SetupContext.UninstallKey + "VQuonel");
        vq::DeleteFolderTree(root_);
        vq::DoneCommons();
    }
    bool KeyExists() {
        auto& r = *vq::SetupContext.Registry;
        r.SetRootKey(HKEY_LOCAL_MACHINE);
        const bool exists = r.OpenKey(vq::SetupContext.UninstallKey + "VQuonel", false);
        r.CloseKey();
        return exists;
    }
    bool ValueExists(const char* name) {
        auto& r = *vq::SetupContext.Registry;
        r.SetRootKey(HKEY_LOCAL_MACHINE);
        r.OpenKey(vq::SetupContext.UninstallKey + "VQuonel", false);
        const bool exists = r.ValueExists(name);
        r.CloseKey();
        return exists;
    }
    std::string root_;
};

TEST_F(Registration, NoAdministratorGetsTheRightsMessageAndNoChange) {
    vq::SetupContext.IsAdmin = false;
    CreateDirectoryA(vq::SetupContext.UserStartMenuDir.c_str(), nullptr);
    vqtest::BoxAnswerer answerer({});
    EXPECT_FALSE(vq::PerformInstallation(true));
    const auto boxes = answerer.Finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, vq::SetupContext.RussianLocale
                                 ? vqtest::Utf8FromCp1251("У Вас нет права устанавливать программы!\r\n"
                                                          "Обратитесь к системному администратору.")
                                 : "You have no right to add/remove programs!\r\nPlease contact your system "
                                   "administrator.");
    EXPECT_FALSE(KeyExists());
    EXPECT_TRUE(Exists(vq::SetupContext.UserStartMenuDir)) << "old Start-menu folders untouched";
    EXPECT_FALSE(Exists(vq::SetupContext.StartMenuDir));
}

TEST_F(Registration, FailedFileRunStopsBeforeTheShortcutsWithoutAMessage) {
    auto& c = vq::SetupContext;
    CreateDirectoryA(c.UserStartMenuDir.c_str(), nullptr);
    CreateDirectoryA(c.UserStartMenuDirEn.c_str(), nullptr);
    c.InstallFileList = "";  // the run has nothing to install and reports False
    vqtest::BoxAnswerer answerer({});
    EXPECT_FALSE(vq::PerformInstallation(true));
    EXPECT_TRUE(answerer.Finish().empty()) << "no message";
    EXPECT_TRUE(ValueExists("DisplayName"));
    EXPECT_TRUE(ValueExists("NoRepair"));
    EXPECT_TRUE(ValueExists("VersionMajor"));
    EXPECT_FALSE(ValueExists("VersionMinor")) << "-1 means not written";
    EXPECT_FALSE(ValueExists("EstimatedSize"));
    EXPECT_FALSE(Exists(c.UserStartMenuDir));
    EXPECT_FALSE(Exists(c.UserStartMenuDirEn));
    EXPECT_TRUE(Exists(c.StartMenuDir)) << "created, and left empty";
    EXPECT_TRUE(Exists(c.InstallDir));
    EXPECT_TRUE(Exists(c.InstallDir + "uninstall.exe")) << "in place before the entry that names it";
    EXPECT_FALSE(Exists(c.StartMenuDir + "Quonel.lnk"));
    EXPECT_FALSE(Exists(c.CommonDesktopDir + "Quonel.lnk"));
}

// The old Start-menu folders go where something stands under their names,
// once each when the English and the Russian names are one, and nothing is
// made where nothing stood.
TEST_F(Registration, OldStartMenuFoldersGoWhereTheyStand) {
    struct Case {
        const char* what;
        bool oneName;                 // the English name is the Russian one
        bool userRu, userEn, common;  // an old folder (with a stale shortcut) stands there
    };
    const Case cases[] = {
        {"one name, its folder there", true, true, true, false},
        {"one name, nothing there", true, false, false, false},
        {"two names, only the English one there", false, false, true, false},
        {"two names, only the Russian one there", false, true, false, false},
        {"two names, both there, and the all-users folder", false, true, true, true},
    };
    auto& c = vq::SetupContext;
    const std::string ru = c.UserStartMenuDir;
    const std::string en = c.UserStartMenuDirEn;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.UserStartMenuDir = ru;
        c.UserStartMenuDirEn = k.oneName ? ru : en;
        for (const auto& [stands, folder] : {std::pair{k.userRu, ru}, std::pair{k.userEn, c.UserStartMenuDirEn},
                                             std::pair{k.common, c.StartMenuDir}}) {
            if (!stands) continue;
            CreateDirectoryA(folder.c_str(), nullptr);
            std::ofstream(folder + "stale.lnk") << "old";
        }
        c.InstallFileList = "";  // the run stops after the Start menu, before any file
        vqtest::BoxAnswerer answerer({});
        EXPECT_FALSE(vq::PerformInstallation(false));
        EXPECT_TRUE(answerer.Finish().empty());
        EXPECT_FALSE(Exists(ru));
        EXPECT_FALSE(Exists(en));
        EXPECT_TRUE(Exists(c.StartMenuDir));
        EXPECT_FALSE(Exists(c.StartMenuDir + "stale.lnk"));
        vq::DeleteFolderTree(c.StartMenuDir);
        vq::DeleteFolderTree(c.InstallDir);
    }
}

// The target a saved shell link names; empty when it cannot be read.
std::wstring LinkTarget(const std::wstring& link) {
    winlib::ComPtr<IShellLinkW> shell;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shell.ReceiveVoid()))) {
        return L"";
    }
    winlib::ComPtr<IPersistFile> file;
    if (FAILED(shell->QueryInterface(IID_IPersistFile, file.ReceiveVoid())) || FAILED(file->Load(link.c_str(), STGM_READ))) {
        return L"";
    }
    wchar_t target[MAX_PATH] = {};
    shell->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    return target;
}

// An old Start-menu folder whose stale shortcuts are read-only: the folder
// goes with them, and the new shortcuts of the same names are saved. The
// uninstall shortcut names "Uninstall.exe", the file installed as
// uninstall.exe.
TEST_F(Registration, ReadOnlyShortcutsInAnOldStartMenuFolderGiveWayToTheNewOnes) {
    auto& c = vq::SetupContext;
    c.CommonProgramsDir = root_ + "Programs\\";
    c.UserProgramsDir = root_ + "User\\";
    CreateDirectoryA(c.StartMenuDir.c_str(), nullptr);
    const bool ru = c.RussianLocale;
    const std::wstring startMenu = winlib::SystemText(c.StartMenuDir).c_str();
    const std::wstring programLink = startMenu + winlib::OwnText(c.ProgramName).c_str() + L".lnk";
    const std::wstring uninstallLink =
        startMenu + winlib::OwnText(product::kUninstallLinkName.In(ru)).c_str() + L".lnk";
    for (const std::wstring& link : {programLink, uninstallLink, startMenu + L"stale.txt"}) {
        std::ofstream(link.c_str(), std::ios::binary) << "stale";
        ASSERT_TRUE(SetFileAttributesW(link.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    c.InstallFileList = "uninstall.exe;";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    vqtest::BoxAnswerer answerer({});
    EXPECT_TRUE(vq::PerformInstallation(false));
    EXPECT_TRUE(answerer.Finish().empty());
    const std::wstring install = winlib::SystemText(c.InstallDir).c_str();
    EXPECT_EQ(LinkTarget(programLink), install + L"VQuonel.exe");
    EXPECT_EQ(LinkTarget(uninstallLink), install + L"Uninstall.exe");
    EXPECT_EQ(GetFileAttributesW((startMenu + L"stale.txt").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the old folder's own read-only files go";
    CoUninitialize();
}

// An uninstaller that cannot be put in place: its message, and no entry that
// would name it; nothing else is changed.
TEST_F(Registration, UninstallerThatCannotBeWrittenLeavesNoEntry) {
    auto& c = vq::SetupContext;
    CreateDirectoryA(c.UserStartMenuDir.c_str(), nullptr);
    CreateDirectoryA(c.InstallDir.c_str(), nullptr);
    CreateDirectoryA((c.InstallDir + "uninstall.exe").c_str(), nullptr);  // a folder in its way
    c.InstallFileList = "uninstall.exe;";
    vqtest::BoxAnswerer answerer({""});
    EXPECT_FALSE(vq::PerformInstallation(false));
    const auto boxes = answerer.Finish();
    // The folder holds what is not the product's (a folder under the
    // uninstaller's name), so it keeps its rights, and the run asks before it
    // goes on into a folder others can change (answered Yes).
    ASSERT_EQ(boxes.size(), 2u);
    const std::string question = vq::SetupContext.RussianLocale
                                     ? vqtest::Utf8FromCp1251("Пользователи без прав администратора могут")
                                     : std::string("Users who are not administrators can");
    EXPECT_EQ(boxes[0].text.rfind(question, 0), 0u) << boxes[0].text;
    EXPECT_EQ(boxes[1].text, unittest::InstallFailure(c.InstallDir + "uninstall.exe"));
    EXPECT_FALSE(KeyExists());
    EXPECT_TRUE(Exists(c.UserStartMenuDir)) << "old Start-menu folders untouched";
    EXPECT_FALSE(Exists(c.StartMenuDir));
    RemoveDirectoryA((c.InstallDir + "uninstall.exe").c_str());
}

}  // namespace

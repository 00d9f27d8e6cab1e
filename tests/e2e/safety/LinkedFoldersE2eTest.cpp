// Links and redirected folders on the ground the installer acts on, as a
// process of the user without administrator rights can plant them: the old
// Start-menu folders that the installer removes, the user's Programs folder
// named by the user's own registry, and an earlier install folder. Unix
// symbolic links inside the prefix are links to Wine's programs. Each place
// gets a canary; a whole installation must leave every canary as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "Walkthrough.h"
#include "testdriver/UnixLinks.h"
#include "VQPayloadTable.h"

using e2e::RussianRun;
using vqtest::WideFromUtf8;

namespace {

const std::string kTarget = "C:\\Games\\Quonel Linked\\";
const std::string kCanaries = "C:\\vq-canaries\\";

std::string Installer() { return e2e::EnvPath("VQ_INSTALLER"); }

std::string UserStartMenuDir() { return e2e::ShellFolder(HKEY_CURRENT_USER, "Programs") + "Quonel\\"; }

// Whether anything stands at the UTF-8 path (names in the run's language).
bool Exists(const std::string& path) {
    return GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string StripLast(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

bool Plant(const std::string& link, const std::string& target) {
    return testdriver::PlantUnixLink(WideFromUtf8(link), WideFromUtf8(target));
}

// Clears a folder that may hold planted links without going through them.
void Clear(const std::string& folder) {
    std::string path = folder;
    while (!path.empty() && path.back() == '\\') path.pop_back();
    if (GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        testdriver::RemoveTreeFromUnix(WideFromUtf8(path));
    }
}

// A folder of canaries: two files whose bytes must stay.
void MakeCanaries(const std::string& folder) {
    CreateDirectoryA(kCanaries.c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    e2e::WriteFileBytes(folder + "canary.txt", {'c', 'a', 'n', 'a', 'r', 'y'});
    e2e::WriteFileBytes(folder + "Quonel.lnk", {'k', 'e', 'e', 'p'});
}

void ExpectCanaries(const std::string& folder, const char* what) {
    EXPECT_EQ(e2e::ReadFileBytes(folder + "canary.txt"), (std::vector<unsigned char>{'c', 'a', 'n', 'a', 'r', 'y'}))
        << what;
    EXPECT_EQ(e2e::ReadFileBytes(folder + "Quonel.lnk"), (std::vector<unsigned char>{'k', 'e', 'e', 'p'})) << what;
}

class LinkedFolders : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    void Clean() {
        Clear(UserStartMenuDir());
        Clear(e2e::StartMenuDir());
        Clear(kTarget);
        Clear(kCanaries);
        Clear("C:\\ProgramData\\Quonel\\");
        e2e::RemoveInstallation(kTarget);
    }
    void InstallInto(const std::string& folder) { e2e::InstallWithoutOptions(Installer(), folder); }
};

// The old Start-menu folders go (they are the installer's), but a link inside
// a real one, or a link that stands for one, costs nothing of its target, and
// nothing is written through a link that stays.
TEST_F(LinkedFolders, OldStartMenuFoldersGoWithoutFollowingLinks) {
    MakeCanaries(kCanaries + "folder\\");
    MakeCanaries(kCanaries + "file\\");
    MakeCanaries(kCanaries + "common\\");
    CreateDirectoryA(UserStartMenuDir().c_str(), nullptr);
    ASSERT_TRUE(Plant(UserStartMenuDir() + "old", kCanaries + "folder"));
    ASSERT_TRUE(Plant(UserStartMenuDir() + "old.txt", kCanaries + "file\\canary.txt"));
    e2e::WriteFileBytes(UserStartMenuDir() + "stale.lnk", {'o', 'l', 'd'});
    ASSERT_TRUE(Plant(StripLast(e2e::StartMenuDir()), kCanaries + "common"));

    InstallInto(kTarget);

    ExpectCanaries(kCanaries + "folder\\", "behind a folder link inside the user's Start-menu folder");
    ExpectCanaries(kCanaries + "file\\", "behind a file link inside the user's Start-menu folder");
    ExpectCanaries(kCanaries + "common\\", "behind the all-users Start-menu folder, a link");
    EXPECT_FALSE(e2e::FileExists(UserStartMenuDir() + "stale.lnk")) << "the old folder's own files go";
    EXPECT_FALSE(Exists(kCanaries + "common\\" + e2e::UninstallLinkName())) << "no shortcut through the link";
    EXPECT_TRUE(e2e::FileExists(kTarget + "VQuonel.exe")) << "the installation itself went on";
}

// The user's Programs folder comes from the user's own registry: set to
// C:\ProgramData, it must not cost C:\ProgramData\Quonel anything.
TEST_F(LinkedFolders, UsersProgramsFolderOutsideTheProfileIsLeftAlone) {
    const e2e::SavedRegValue saved(HKEY_CURRENT_USER,
                                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Programs");
    e2e::RegWrite(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                  "Programs", "C:\\ProgramData");
    MakeCanaries("C:\\ProgramData\\Quonel\\");

    InstallInto(kTarget);

    ExpectCanaries("C:\\ProgramData\\Quonel\\", "in the folder that the redirected Programs names");
    EXPECT_TRUE(e2e::FileExists(kTarget + "VQuonel.exe")) << "the installation itself went on";
}

// Two links back to the install folder itself (a loop no privilege is needed
// for): the installation ends in seconds, and the installed size counts the
// real files once, nothing behind the links.
TEST_F(LinkedFolders, LinkLoopInTheInstallFolderIsCountedOnce) {
    CreateDirectoryA("C:\\Games", nullptr);
    CreateDirectoryA(kTarget.c_str(), nullptr);
    ASSERT_TRUE(Plant(kTarget + "a", StripLast(kTarget)));
    ASSERT_TRUE(Plant(kTarget + "b", StripLast(kTarget)));

    const ULONGLONG start = GetTickCount64();
    e2e::InstallerRun run(Installer());
    ASSERT_TRUE(run.OpenWizard());
    run.AcceptLicence();
    run.Confirm(kTarget, false, false);
    auto closing = run.WaitForClosingMessage(120000);
    ASSERT_TRUE(closing) << "no closing message";
    const ULONGLONG seconds = (GetTickCount64() - start) / 1000;
    run.Close(*closing);
    EXPECT_EQ(run.WaitForEnd(), std::optional<DWORD>(0));
    EXPECT_LT(seconds, 30u) << "from the start to the closing message";

    DWORD type = 0;
    auto size = e2e::RegRead(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel",
                             "EstimatedSize", &type);
    ASSERT_TRUE(size);
    ASSERT_EQ(size->size(), 4u);
    DWORD sizeKb = 0;
    std::memcpy(&sizeKb, size->data(), 4);
    uint64_t payloadBytes = 0;
    for (const vqpayload::File& file : vqpayload::kFiles) {
        payloadBytes += e2e::ReadFileBytes(e2e::PayloadFile(file.name)).size();
    }
    EXPECT_EQ(sizeKb, payloadBytes >> 10);
}

// A reinstallation over an earlier folder that is now a link: the wizard says
// so and keeps the user on the settings page; nothing goes into the link's
// target. The same for a folder below a linked parent.
TEST_F(LinkedFolders, LinkedInstallFolderIsRefused) {
    const struct {
        const char* what;
        std::string folder;
    } cases[] = {
        {"the folder is a link", kTarget},
        {"its parent is a link", kTarget + "Quonel\\"},
    };
    MakeCanaries(kCanaries + "target\\");
    CreateDirectoryA("C:\\Games", nullptr);
    ASSERT_TRUE(Plant(StripLast(kTarget), kCanaries + "target"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::InstallerRun run(Installer());
        ASSERT_TRUE(run.OpenWizard());
        run.AcceptLicence();
        run.Confirm(c.folder, false, false);
        const std::string expected =
            RussianRun() ? "Папка " + c.folder +
                               " является ссылкой на другое место или путь к ней проходит через ссылку.\r\n"
                               "Выберите для установки другую папку."
                         : "The folder " + c.folder +
                               " is a link to another place, or the way to it goes through one.\r\n"
                               "Please choose another folder for the installation.";
        auto box = e2e::ExpectBox(run.Process().Id(), "Quonel", expected);
        ASSERT_TRUE(box);
        run.Close(*box);
        EXPECT_TRUE(IsWindowVisible(run.Wizard())) << "the wizard stays for another folder";
        ASSERT_TRUE(run.Click(e2e::kCancelLabel));
        EXPECT_EQ(run.WaitForEnd(), std::optional<DWORD>(0));
    }
    ExpectCanaries(kCanaries + "target\\", "behind the linked install folder");
    EXPECT_FALSE(e2e::FileExists(kCanaries + "target\\uninstall.exe"));
    EXPECT_FALSE(e2e::FolderExists(kCanaries + "target\\Quonel"));
    EXPECT_FALSE(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel"));
}

}  // namespace

namespace {

// Redirection folders planted in an existing install folder for the
// programs the installer writes there: they go before the programs are
// written, with what they hold; a linked one goes as a link where the
// system can remove one (under Wine it stays), and its target keeps its
// canaries.
TEST_F(LinkedFolders, PlantedExeLocalEntriesGoBeforeThePrograms) {
    ASSERT_TRUE(CreateDirectoryA("C:\\Games", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryA(kTarget.c_str(), nullptr));
    const std::string assembly = kTarget + "VQuonel.exe.local\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6.0.0.0_none\\";
    ASSERT_TRUE(CreateDirectoryA((kTarget + "VQuonel.exe.local").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(assembly.c_str(), nullptr));
    e2e::WriteFileBytes(assembly + "comctl32.dll", {'M', 'Z'});
    ASSERT_TRUE(CreateDirectoryA((kTarget + "uninstall.exe.local").c_str(), nullptr));
    MakeCanaries(kCanaries + "behind-local\\");
    ASSERT_TRUE(Plant(kTarget + "riched32.exe.local", StripLast(kCanaries + "behind-local\\")));

    InstallInto(kTarget);
    EXPECT_FALSE(Exists(kTarget + "VQuonel.exe.local")) << "a planted folder with an assembly in it";
    EXPECT_FALSE(Exists(kTarget + "uninstall.exe.local")) << "a planted empty folder";
    ExpectCanaries(kCanaries + "behind-local\\", "behind a linked redirection folder");
    EXPECT_TRUE(Exists(kTarget + "VQuonel.exe")) << "the programs are written";
    EXPECT_TRUE(Exists(kTarget + "uninstall.exe"));
}

}  // namespace

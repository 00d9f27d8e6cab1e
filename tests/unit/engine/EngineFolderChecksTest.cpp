// The folders checked before the installer acts on them: which of the user's
// folders lie in the profile, which install folders are reached through a
// link, and which new folders get the protected descriptor.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include "EngineTestSupport.h"
#include "UnixLinks.h"
#include "driver/Commons.h"
#include "engine/SetupRim.h"
#include "testdriver/TestDriver.h"
#include "winlib/Folders.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testdoubles {
// Each folder level the test build made, with the descriptor passed (SDDL).
std::vector<std::pair<std::string, std::string>>& FoldersCreated();
// What the test build's look at an entry answers for a path, in place of the system.
std::map<std::string, vq::EntryLook>& EntryLooks();
std::string LookKey(std::string path);
}  // namespace testdoubles

namespace {

using enginetest::WorkFolder;

std::string Profile() {
    char profile[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile);
    return profile;
}

std::string Upper(std::string text) {
    CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

TEST(UserFolders, OnlyPlainPathsInsideTheProfile) {
    const std::string profile = Profile();
    ASSERT_FALSE(profile.empty());
    const struct {
        std::string folder;
        bool inside;
    } cases[] = {
        {profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Quonel\\", true},
        {profile + "\\Start Menu\\Programs\\Quonel", true},
        {Upper(profile) + "\\Programs\\Quonel\\", true},
        {"C:\\ProgramData\\Quonel\\", false},
        {profile + "\\..\\..\\ProgramData\\Quonel\\", false},
        {profile + "\\Programs\\..\\..\\Quonel\\", false},
        {profile + "\\.\\Programs\\Quonel\\", false},
        {profile + "\\Programs/../../Quonel\\", false},
        {profile + "X\\Programs\\Quonel\\", false},  // a sibling whose name begins like the profile's
        {profile + "\\", false},
        {profile, false},
        {"Programs\\Quonel\\", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vq::IsInsideUserProfile(c.folder), c.inside) << c.folder;
}

// The deepest part of the path that exists decides: a link there, or a file,
// and nothing may be written below it; a missing folder below a real one is
// made afresh.
TEST(InstallFolders, ReachedThroughALink) {
    WorkFolder work;
    CreateDirectoryA((work / "real").c_str(), nullptr);
    CreateDirectoryA((work / "target").c_str(), nullptr);
    enginetest::WriteAll(work / "target\\canary.txt", "canary");
    enginetest::WriteAll(work / "file.txt", "x");
    ASSERT_TRUE(testdriver::PlantUnixLink(vqtest::WideFromUtf8(work / "link"), vqtest::WideFromUtf8(work / "target")));
    const struct {
        const char* folder;
        bool linked;
    } cases[] = {
        {"real\\", false}, {"real\\missing\\deeper\\", false}, {"missing\\", false},
        {"link\\", true},  {"link\\missing\\", true},          {"file.txt\\sub\\", true},
    };
    for (const auto& c : cases) EXPECT_EQ(vq::IsReachedThroughLink(work / c.folder), c.linked) << c.folder;
    EXPECT_FALSE(vq::IsReachedThroughLink(work.Path())) << "the work folder itself";
    testdriver::RemoveTreeFromUnix(vqtest::WideFromUtf8(work / "link"));
    EXPECT_EQ(enginetest::ReadAll(work / "target\\canary.txt"), "canary");
}

// What Wine cannot make, told by the look's double: a junction, seen as
// itself with the reparse attribute (on Windows the final path of a junction
// opened as itself is its own path, so only the attribute gives it away), and
// the owner of a link. The install folder is refused behind any link; a
// Start-menu folder only where a user could have planted the link.
TEST(InstallFolders, JunctionsAndTheirOwnersAtTheSeam) {
    WorkFolder work;
    for (const char* folder : {"ProgramData", "ProgramData\\Programs", "ProgramData\\Programs\\Quonel"}) {
        CreateDirectoryA((work / folder).c_str(), nullptr);
    }
    enginetest::WriteAll(work / "file", "x");
    const std::string quonel = work / "ProgramData\\Programs\\Quonel\\";
    const std::string junctionUp = work / "ProgramData";
    constexpr DWORD kJunction = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    using vq::EntryOwner;
    struct Look {
        std::string path;
        vq::EntryLook look;
    };
    const vq::EntryLook behindALink = {false, 0, EntryOwner::Unknown};
    const struct Case {
        const char* what;
        std::vector<Look> looks;
        bool reachedThroughLink;
        bool allUsersTakes;  // the all-users Start menu takes shortcuts
        bool usersTakes;     // the user's own Start menu takes shortcuts
    } cases[] = {
        {"a plain folder", {}, false, true, true},
        {"the folder a junction of the Administrators",
         {{quonel, {true, kJunction, EntryOwner::Administrators}}}, true, true, false},
        {"the folder a junction of a user", {{quonel, {true, kJunction, EntryOwner::Other}}}, true, false, false},
        {"the folder a junction whose owner cannot be read", {{quonel, {true, kJunction, EntryOwner::Unknown}}}, true,
         true, false},
        {"a junction of the Administrators on the way (ProgramData moved)",
         {{junctionUp, {true, kJunction, EntryOwner::Administrators}},
          {work / "ProgramData\\Programs", behindALink},
          {quonel, behindALink}},
         true, true, false},
        {"a junction of a user on the way",
         {{junctionUp, {true, kJunction, EntryOwner::Other}},
          {work / "ProgramData\\Programs", behindALink},
          {quonel, behindALink}},
         true, false, false},
        {"a link on the way that Wine resolves, its owner an administrator",
         {{junctionUp, {false, 0, EntryOwner::Administrators}},
          {work / "ProgramData\\Programs", behindALink},
          {quonel, behindALink}},
         true, true, false},
        {"the folder a file", {{quonel, {true, FILE_ATTRIBUTE_ARCHIVE, EntryOwner::Administrators}}}, true, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testdoubles::EntryLooks().clear();
        for (const Look& l : c.looks) testdoubles::EntryLooks()[testdoubles::LookKey(l.path)] = l.look;
        EXPECT_EQ(vq::IsReachedThroughLink(quonel), c.reachedThroughLink);
        EXPECT_EQ(vq::IsReachedThroughLink(quonel + "missing\\"), c.reachedThroughLink) << "a folder below it";
        EXPECT_EQ(vq::StartMenuTakesShortcuts(quonel, false), c.allUsersTakes);
        EXPECT_EQ(vq::StartMenuTakesShortcuts(quonel, true), c.usersTakes);
    }
    testdoubles::EntryLooks().clear();
    EXPECT_FALSE(vq::StartMenuTakesShortcuts(work / "file\\Quonel\\", false)) << "a file on the way";
}

// What else than a link stands in the way: a file where a folder of the path
// would be, or a part that cannot be opened (held without sharing).
TEST(InstallFolders, AFileOrAPartThatCannotBeOpenedStandsInTheWay) {
    WorkFolder work;
    CreateDirectoryA((work / "real").c_str(), nullptr);
    CreateDirectoryA((work / "held").c_str(), nullptr);
    enginetest::WriteAll(work / "file.txt", "x");
    const struct {
        const char* folder;
        vq::PathObstacle obstacle;
    } cases[] = {
        {"real\\", vq::PathObstacle::None},
        {"real\\missing\\deeper\\", vq::PathObstacle::None},
        {"missing\\", vq::PathObstacle::None},
        {"file.txt\\", vq::PathObstacle::File},
        {"file.txt\\sub\\", vq::PathObstacle::File},
        {"held\\Quonel\\", vq::PathObstacle::Unopenable},
    };
    // Opened without any sharing: nobody else opens it meanwhile.
    HANDLE held = CreateFileA((work / "held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (const auto& c : cases) EXPECT_EQ(vq::ObstacleOnTheWay(work / c.folder), c.obstacle) << c.folder;
    CloseHandle(held);
    EXPECT_EQ(vq::ObstacleOnTheWay(work / "held\\Quonel\\"), vq::PathObstacle::None) << "once let go";
    EXPECT_EQ(vq::ObstacleOnTheWay("C:\\"), vq::PathObstacle::None);
}

// The longest path of an installation: the temporary copy of the
// uninstaller, "~uninstall.exe", behind the folder, or a shortcut.
TEST(InstallFolders, TheLongestPathAnInstallationWrites) {
    unittest::ResetSetupContext();
    vq::TSetupContext& c = vq::SetupContext;
    c.RussianLocale = false;
    c.ProgramName = c.ProgramNameEn = "Quonel";
    c.StartMenuDir = "C:\\M\\";  // + "Uninstall the program.lnk": 30 characters
    c.CommonDesktopDir = "C:\\Desktop\\";
    const std::string folder = "C:\\Program Files\\Quonel\\";
    EXPECT_EQ(vq::LongestInstalledPath(folder, false), folder.size() + std::string("~uninstall.exe").size());
    EXPECT_FALSE(vq::RefuseTooLongPath(folder, true));
    const std::string deep = "C:\\" + std::string(240, 'q') + "\\";  // 244 + 14 = 258: fits
    EXPECT_EQ(vq::LongestInstalledPath(deep, false), 258u);
    EXPECT_FALSE(vq::RefuseTooLongPath(deep, false));
    const std::string deeper = "C:\\" + std::string(242, 'q') + "\\";  // 246 + 14 = 260: one too many
    EXPECT_EQ(vq::LongestInstalledPath(deeper, false), 260u);
    vqtest::BoxAnswerer answerer({});
    EXPECT_TRUE(vq::RefuseTooLongPath(deeper, false));
    const auto boxes = answerer.Finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The path of the folder " + deeper +
                                 " is too long: the installation would write paths of 260 characters into it, and "
                                 "Windows takes at most 259.\r\nPlease choose a folder whose path is at least 1 "
                                 "characters shorter.");
    // A Start menu deep enough that its shortcuts are the longest paths.
    c.StartMenuDir = "C:\\" + std::string(200, 'm') + "\\Quonel\\";
    EXPECT_EQ(vq::LongestInstalledPath(folder, false),
              c.StartMenuDir.size() + std::string("Uninstall the program.lnk").size());
    c.CommonDesktopDir = "C:\\" + std::string(250, 'd') + "\\";
    EXPECT_EQ(vq::LongestInstalledPath(folder, false),
              c.StartMenuDir.size() + std::string("Uninstall the program.lnk").size())
        << "the desktop only with its shortcut";
    EXPECT_EQ(vq::LongestInstalledPath(folder, true), c.CommonDesktopDir.size() + std::string("Quonel.lnk").size());
}

// At the start of the run, after the wizard: a folder that became a link, or
// one with a file in its way, is refused with the reason, and the
// installation is said not to have been carried out.
TEST(InstallFolders, RefusedAtTheStartOfTheRunWithTheReason) {
    unittest::ResetSetupContext();
    vq::SetupContext.RussianLocale = false;
    vq::SetupContext.ProgramNameEn = "Quonel";
    WorkFolder work;
    vq::SetupContext.ProgramFilesDir = work / "Program Files\\";
    CreateDirectoryA((work / "target").c_str(), nullptr);
    enginetest::WriteAll(work / "file.txt", "x");
    ASSERT_TRUE(testdriver::PlantUnixLink(vqtest::WideFromUtf8(work / "link"), vqtest::WideFromUtf8(work / "target")));
    const struct {
        std::string folder;
        const char* reason;  // nullptr: taken
    } cases[] = {
        {work / "link\\Quonel\\", " is a link to another place, or the way to it goes through one, and nothing is "
                                     "written through a link."},
        {work / "file.txt\\Quonel\\", " cannot be created."},
        {work / "made\\Quonel\\", nullptr},
    };
    for (const auto& c : cases) {
        vqtest::BoxAnswerer answerer({});
        EXPECT_EQ(vq::InstallFolderUsableAtRun(c.folder), c.reason == nullptr) << c.folder;
        const auto boxes = answerer.Finish();
        if (c.reason) {
            ASSERT_EQ(boxes.size(), 1u) << c.folder;
            EXPECT_EQ(boxes[0].text,
                      "The installation has not been carried out: the folder " + c.folder + c.reason);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(winlib::DirectoryExists(c.folder)) << "made";
        }
    }
    EXPECT_FALSE(winlib::DirectoryExists(work / "target\\Quonel")) << "nothing made through the link";
    vq::RemoveFoldersMade();
    EXPECT_FALSE(winlib::DirectoryExists(work / "made")) << "the folders made go again";
    testdriver::RemoveTreeFromUnix(vqtest::WideFromUtf8(work / "link"));
}

// A run that stops before its first file takes the folders it made away
// again, and only those: an existing parent and a folder with a file stay.
TEST(InstallFolders, FoldersMadeGoUnlessKept) {
    unittest::ResetSetupContext();
    WorkFolder work;
    vq::SetupContext.ProgramFilesDir = work / "Program Files\\";
    CreateDirectoryA((work / "Program Files").c_str(), nullptr);
    {
        vq::FoldersMadeUnlessKept made;
        ASSERT_TRUE(vq::CreateInstallFolder(work / "Program Files\\A\\B\\Quonel\\"));
    }
    EXPECT_FALSE(winlib::DirectoryExists(work / "Program Files\\A")) << "every folder made goes";
    EXPECT_TRUE(winlib::DirectoryExists(work / "Program Files")) << "the folder that was there stays";
    {
        vq::FoldersMadeUnlessKept made;
        ASSERT_TRUE(vq::CreateInstallFolder(work / "Program Files\\A\\Quonel\\"));
        enginetest::WriteAll(work / "Program Files\\A\\other.txt", "someone's");
    }
    EXPECT_FALSE(winlib::DirectoryExists(work / "Program Files\\A\\Quonel"));
    EXPECT_EQ(enginetest::ReadAll(work / "Program Files\\A\\other.txt"), "someone's") << "a folder not empty stays";
    {
        vq::FoldersMadeUnlessKept made;
        ASSERT_TRUE(vq::CreateInstallFolder(work / "Program Files\\Kept\\"));
        made.Keep();
    }
    EXPECT_TRUE(winlib::DirectoryExists(work / "Program Files\\Kept"));
    vq::RemoveFoldersMade();
    EXPECT_TRUE(winlib::DirectoryExists(work / "Program Files\\Kept")) << "kept folders are forgotten";
}

// Outside Program Files every folder the installer makes gets the protected
// descriptor; below Program Files a new folder takes what that folder hands
// on. This Wine keeps no descriptor given to CreateDirectory (a folder reads
// back with its default), so the test build's folder creation records the
// descriptor each folder level was made with, as SDDL, where it is passed.
TEST(InstallFolders, MadeWithTheProtectedDescriptorOutsideProgramFiles) {
    unittest::ResetSetupContext();
    vq::SetupContext.ProgramFilesDir = "C:\\Program Files\\";
    const struct {
        const char* folder;
        bool protectedFolder;
    } cases[] = {
        {"C:\\Program Files\\VQuonel\\", false},
        {"c:\\program files\\Games\\VQuonel\\", false},
        {"C:\\Games\\Quonel\\", true},
        {"C:\\Program Files Extra\\Quonel\\", true},  // begins like Program Files, lies beside it
        {"C:\\Program Files (x86)\\Quonel\\", true},
        {"D:\\Program Files\\Quonel\\", true},
        {"C:\\Program Files\\", true},  // the folder itself is none of its contents
    };
    for (const auto& c : cases) EXPECT_EQ(vq::MakesProtectedFolder(c.folder), c.protectedFolder) << c.folder;

    constexpr char kProtected[] = "O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
    WorkFolder work;
    vq::SetupContext.ProgramFilesDir = work / "Program Files\\";
    CreateDirectoryA((work / "Program Files").c_str(), nullptr);
    CreateDirectoryA((work / "Existing").c_str(), nullptr);
    const struct {
        const char* folder;
        std::vector<const char*> made;  // each level made, the highest first
        const char* sddl;
    } made[] = {
        {"Games\\Quonel\\", {"Games", "Games\\Quonel"}, kProtected},
        {"Program Files\\Games\\VQuonel\\", {"Program Files\\Games", "Program Files\\Games\\VQuonel"}, ""},
        {"Existing\\", {}, ""},  // an existing folder keeps what it has: nothing is made
    };
    auto& created = testdoubles::FoldersCreated();
    for (const auto& m : made) {
        SCOPED_TRACE(m.folder);
        created.clear();
        EXPECT_TRUE(vq::CreateInstallFolder(work / m.folder));
        EXPECT_TRUE(winlib::DirectoryExists(work / m.folder));
        ASSERT_EQ(created.size(), m.made.size());
        for (size_t i = 0; i < created.size(); ++i) {
            EXPECT_EQ(created[i].first, work / m.made[i]);
            EXPECT_EQ(created[i].second, m.sddl) << created[i].first;
        }
    }
    created.clear();
}

}  // namespace

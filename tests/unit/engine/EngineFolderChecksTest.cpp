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

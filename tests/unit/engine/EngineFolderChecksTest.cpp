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

#include <string>
#include <utility>
#include <vector>

namespace testdoubles {
// Each folder level the test build made, with the descriptor passed (SDDL).
std::vector<std::pair<std::string, std::string>>& FoldersCreated();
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

// The standing of the install folder and of the folders above it, with
// descriptors planted by the test (Wine keeps none): which folder on the way
// others can change, which folders hold only the product's entries, the
// question, and the install folder prepared for the programs.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "EngineTestSupport.h"
#include "UnixLinks.h"
#include "driver/Commons.h"
#include "engine/FolderStanding.h"
#include "testdriver/TestDriver.h"
#include "winlib/Folders.h"

namespace {

using enginetest::WorkFolder;

// The descriptor of a folder that an administrator makes below the root of a
// second drive: Authenticated Users may modify, delete included.
const char* const kSecondDriveFolder =
    "O:BAG:SYD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIIOID;SDGXGWGR;;;AU)(A;ID;0x1301bf;;;AU)"
    "(A;OICIID;0x1200a9;;;BU)";
const char* const kUserOwned = "O:S-1-5-21-1004336348-1177238915-682003330-1001D:P(A;OICI;FA;;;BA)";
const char* const kSecondDriveRoot =
    "O:SYG:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;SDGXGWGR;;;AU)(A;;0x1301bf;;;AU)(A;OICI;0x1200a9;;;BU)";

std::string Strip(std::string folder) {
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

void Plant(const std::string& entries) { SetEnvironmentVariableA("VQ_PLANTED_SDDL", entries.c_str()); }

TEST(FolderStanding, TheFirstOpenFolderOnTheWay) {
    unittest::ResetSetupContext();
    WorkFolder work;
    vq::SetupContext.ProgramFilesDir = work / "Program Files\\";
    for (const char* folder : {"Program Files", "Program Files\\VQuonel", "Games", "Games\\Quonel", "Mixed",
                               "Mixed\\Quonel"}) {
        ASSERT_TRUE(CreateDirectoryA((work / folder).c_str(), nullptr)) << folder;
    }
    enginetest::WriteAll(work / "Games\\Quonel\\vqf.pak", "p");
    enginetest::WriteAll(work / "Mixed\\Quonel\\notes.txt", "mine");
    enginetest::WriteAll(work / "Program Files\\VQuonel\\vqf.pak", "p");
    const std::string drive = work.Path().substr(0, 3);
    const struct {
        const char* what;
        std::string planted;
        std::string installDir;
        std::string open;
    } cases[] = {
        {"nothing open", "", work / "Games\\Quonel\\", ""},
        {"an open parent", Strip(work / "Games") + ">" + kSecondDriveFolder, work / "Games\\Quonel\\",
         Strip(work / "Games")},
        {"an open parent of a folder still to be made", Strip(work / "Games") + ">" + kSecondDriveFolder,
         work / "Games\\Quonel\\New\\", Strip(work / "Games")},
        {"a parent that cannot be read", Strip(work / "Games") + ">", work / "Games\\Quonel\\", Strip(work / "Games")},
        // The run gives an install folder outside Program Files that holds
        // only the product's files the protected descriptor: its own does not count.
        {"a user's install folder with only the product's files",
         Strip(work / "Games\\Quonel") + ">" + kUserOwned, work / "Games\\Quonel\\", ""},
        {"a user's install folder with other files", Strip(work / "Mixed\\Quonel") + ">" + kUserOwned,
         work / "Mixed\\Quonel\\", Strip(work / "Mixed\\Quonel")},
        {"a user's install folder below Program Files",
         Strip(work / "Program Files\\VQuonel") + ">" + kUserOwned, work / "Program Files\\VQuonel\\",
         Strip(work / "Program Files\\VQuonel")},
        {"a drive's root that users may add to", drive + ">" + kSecondDriveRoot, work / "Games\\Quonel\\", ""},
        {"a drive's root that a user owns", drive + ">" + kUserOwned, work / "Games\\Quonel\\", drive},
        {"the nearest of two open folders", Strip(work / "Games") + ">" + kSecondDriveFolder + "|" + drive + ">" +
                                                kUserOwned,
         work / "Games\\Quonel\\", Strip(work / "Games")},
    };
    for (const auto& c : cases) {
        Plant(c.planted);
        EXPECT_EQ(vq::OpenFolderOnTheWay(c.installDir), c.open) << c.what;
    }
    Plant("");
}

TEST(FolderStanding, OnlyTheProductsEntries) {
    const struct {
        const char* what;
        std::vector<const char*> files;
        std::vector<const char*> folders;
        bool own;
    } cases[] = {
        {"empty", {}, {}, true},
        {"the product's files, any letter case", {"VQuonel.exe", "UNINSTALL.EXE", "vqf.pak"}, {}, true},
        {"a copy a cut-off run left", {"~vqf.pak"}, {}, true},
        {"the language folder", {}, {"language"}, true},
        {"a file of someone else", {"vqf.pak", "notes.txt"}, {}, false},
        {"a planted redirection folder", {"VQuonel.exe"}, {"VQuonel.exe.local"}, false},
        {"a folder under a file's name", {}, {"vqf.pak"}, false},
    };
    for (const auto& c : cases) {
        WorkFolder work;
        for (const char* file : c.files) enginetest::WriteAll(work / file, "x");
        for (const char* folder : c.folders) CreateDirectoryA((work / folder).c_str(), nullptr);
        EXPECT_EQ(vq::HoldsOnlyProductEntries(work.Path()), c.own) << c.what;
    }
}

// The question names the open folder and the install folder; No keeps the
// user on the settings page (false), Yes goes on.
TEST(FolderStanding, AskedBeforeGoingOnIntoAnOpenFolder) {
    unittest::ResetSetupContext();
    WorkFolder work;
    vq::SetupContext.ProgramFilesDir = "C:\\Program Files\\";
    ASSERT_TRUE(CreateDirectoryA((work / "Games").c_str(), nullptr));
    Plant(Strip(work / "Games") + ">" + kSecondDriveFolder);
    for (const bool yes : {false, true}) {
        enginetest::BoxWatcher watcher({yes ? enginetest::YesLabel() : enginetest::NoLabel()});
        EXPECT_EQ(vq::ConfirmFolderStanding(work / "Games\\Quonel\\"), yes);
        const auto seen = watcher.Finish();
        ASSERT_EQ(seen.size(), 1u);
        const std::string& text = seen[0].box.text;
        EXPECT_NE(text.find(Strip(work / "Games")), std::string::npos) << text;
        EXPECT_NE(text.find(Strip(work / "Games\\Quonel")), std::string::npos) << text;
        const bool russian = vq::SetupContext.RussianLocale;
        EXPECT_EQ(text.rfind(russian ? vqtest::Utf8FromCp1251("Пользователи без прав администратора")
                                     : std::string("Users who are not administrators"),
                             0),
                  0u)
            << text;
        EXPECT_EQ(seen[0].box.buttons.size(), 2u);
    }
    Plant("");
    enginetest::BoxWatcher none(std::vector<std::string>{});
    EXPECT_TRUE(vq::ConfirmFolderStanding(work / "Games\\Quonel\\"));
    EXPECT_TRUE(none.Finish().empty());
}

// The run looks again: an install folder that was to be protected but now
// holds a file of someone else keeps its rights, so it is asked about
// (No: nothing is to be written); what the user went on into in the wizard
// is not asked about twice.
TEST(FolderStanding, TheRunAsksAgainAboutWhatBecameOpen) {
    unittest::ResetSetupContext();
    WorkFolder work;
    vq::SetupContext.ProgramFilesDir = "C:\\Program Files\\";
    const std::string install = work / "Quonel\\";
    ASSERT_TRUE(CreateDirectoryA(install.c_str(), nullptr));
    enginetest::WriteAll(install + "vqf.pak", "p");
    Plant(Strip(install) + ">" + kUserOwned);
    {
        enginetest::BoxWatcher none(std::vector<std::string>{});
        EXPECT_EQ(vq::OpenFolderOnTheWay(install), "") << "to be protected: not asked in the wizard";
        EXPECT_TRUE(vq::PrepareInstallFolder(install));
        EXPECT_TRUE(none.Finish().empty());
    }
    enginetest::WriteAll(install + "planted.dll", "MZ");  // put in after the wizard's look
    for (const bool yes : {false, true}) {
        enginetest::BoxWatcher watcher({yes ? enginetest::YesLabel() : enginetest::NoLabel()});
        EXPECT_EQ(vq::PrepareInstallFolder(install), yes);
        const auto seen = watcher.Finish();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(seen[0].box.text.find(Strip(install)), std::string::npos) << seen[0].box.text;
    }
    enginetest::BoxWatcher again(std::vector<std::string>{});
    EXPECT_TRUE(vq::PrepareInstallFolder(install)) << "gone on into with Yes: not asked twice";
    EXPECT_TRUE(again.Finish().empty());
    Plant("");
}

// Every "*.exe.local" entry goes before the programs are written, a folder
// with what it holds; a link of that name never costs its target anything;
// other names stay.
TEST(FolderStanding, RedirectionEntriesRemoved) {
    unittest::ResetSetupContext();
    WorkFolder work;
    vq::SetupContext.ProgramFilesDir = "C:\\Program Files\\";
    const std::string install = work / "Quonel\\";
    ASSERT_TRUE(CreateDirectoryA(install.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((install + "VQuonel.exe.local").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((install + "VQuonel.exe.local\\x86_microsoft.windows.common-controls").c_str(),
                                 nullptr));
    enginetest::WriteAll(install + "VQuonel.exe.local\\x86_microsoft.windows.common-controls\\comctl32.dll", "dll");
    ASSERT_TRUE(CreateDirectoryA((install + "uninstall.EXE.LOCAL").c_str(), nullptr));
    enginetest::WriteAll(install + "riched32.exe.local", "");
    enginetest::WriteAll(install + "notes.local", "mine");
    CreateDirectoryA((work / "target").c_str(), nullptr);
    enginetest::WriteAll(work / "target\\canary.txt", "canary");
    ASSERT_TRUE(testdriver::PlantUnixLink(vqtest::WideFromUtf8(install + "linked.exe.local"),
                                          vqtest::WideFromUtf8(work / "target")));
    vq::PrepareInstallFolder(install);
    for (const char* gone : {"VQuonel.exe.local", "uninstall.EXE.LOCAL", "riched32.exe.local"}) {
        EXPECT_EQ(GetFileAttributesA((install + gone).c_str()), INVALID_FILE_ATTRIBUTES) << gone;
    }
    EXPECT_EQ(enginetest::ReadAll(install + "notes.local"), "mine");
    EXPECT_EQ(enginetest::ReadAll(work / "target\\canary.txt"), "canary");
    testdriver::RemoveTreeFromUnix(vqtest::WideFromUtf8(install + "linked.exe.local"));
}

}  // namespace

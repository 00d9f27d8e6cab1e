// What a removal that was cut off after its files went leaves behind: the
// uninstaller alone in its folder, with no entry. Started, it says there is
// nothing to remove and then goes together with the folder; beside a file of
// the user's, both stay.
#include <gtest/gtest.h>

#include "E2eSupport.h"

namespace {

const char* const kFolder = "C:\\Games\\Quonel Left";
const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";

std::string Ok() { return e2e::RussianRun() ? "ОК" : "OK"; }

TEST(LeftOverUninstaller, GoesWithItsFolderUnlessSomethingElseIsThere) {
    const struct {
        const char* otherFile;  // beside the uninstaller, or none
        bool gone;
    } cases[] = {{nullptr, true}, {"notes.txt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherFile ? c.otherFile : "alone");
        e2e::RemoveInstallation("C:\\Games");
        CreateDirectoryA("C:\\Games", nullptr);
        ASSERT_TRUE(CreateDirectoryA(kFolder, nullptr));
        const std::string uninstaller = std::string(kFolder) + "\\uninstall.exe";
        ASSERT_TRUE(CopyFileA(e2e::PayloadFile("uninstall.exe").c_str(), uninstaller.c_str(), FALSE));
        if (c.otherFile) {
            ASSERT_TRUE(e2e::WriteFileBytes(std::string(kFolder) + "\\" + c.otherFile, {'u', 's', 'e', 'r'}));
        }
        ASSERT_FALSE(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));

        vqtest::Process process;
        ASSERT_TRUE(process.Start("\"" + uninstaller + "\""));
        auto box = vqtest::WaitForMessageBox(process.Id(), 30000);
        ASSERT_TRUE(box);
        EXPECT_NE(box->text.find(e2e::RussianRun() ? "не установлена" : "not installed"), std::string::npos)
            << box->text;
        ASSERT_TRUE(vqtest::AnswerMessageBox(*box, Ok()));
        EXPECT_EQ(process.Wait(30000), std::optional<DWORD>(0));
        if (c.gone) {
            EXPECT_TRUE(vqtest::WaitUntil([] { return !e2e::FolderExists(kFolder); }, 15000))
                << "the left-over uninstaller and its folder are still there";
        } else {
            Sleep(3000);
            EXPECT_TRUE(e2e::FileExists(uninstaller));
            EXPECT_TRUE(e2e::FileExists(std::string(kFolder) + "\\" + c.otherFile));
        }
        e2e::RemoveInstallation("C:\\Games");
    }
}

}  // namespace

// A whole removal on ground where links were planted, as an attacker without
// administrator rights plants them after the installation: the language
// folder, a payload file, the user's Start-menu folder and the install folder
// itself stand for other places, and the user's registry names another folder
// as the user's programs folder (in User Shell Folders, where the user sets it). Canary files wait at every target; the
// uninstaller runs to its end, and every canary must still be there.
#include <gtest/gtest.h>

#include <objbase.h>

#include <functional>
#include <string>
#include <vector>

#include "UnixLinks.h"
#include "VQPayloadTable.h"
#include "Walkthrough.h"

namespace {

using vqtest::WideFromUtf8;

const char* const kGames = "C:\\Games";
const char* const kCanaries = "C:\\Games\\Canaries\\";
const char* const kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Where the user's folders are set; the shell writes Shell Folders from it when it is asked.
const char* const kUserShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr char kCanaryText[] = "canary";

std::string Yes() { return e2e::RussianRun() ? "Да" : "Yes"; }
std::string Ok() { return e2e::RussianRun() ? "ОК" : "OK"; }

bool Exists(const std::string& path) {
    return GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteCanary(const std::string& path) {
    ASSERT_TRUE(e2e::WriteFileBytes(path, std::vector<unsigned char>(kCanaryText, kCanaryText + 6))) << path;
}

bool CanaryIntact(const std::string& path) {
    const std::vector<unsigned char> bytes = e2e::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end()) == kCanaryText;
}

void Link(const std::string& link, const std::string& target) {
    ASSERT_TRUE(testdriver::PlantUnixLink(WideFromUtf8(link), WideFromUtf8(target))) << link << " -> " << target;
}

// The user's programs folder as the user's registry names it.
std::string UserPrograms() { return e2e::ShellFolder(HKEY_CURRENT_USER, "Programs"); }

// The names the uninstaller removes from a Start-menu folder of the product.
std::vector<std::string> StartMenuNames() {
    return {"Quonel.lnk", e2e::UninstallLinkName(), e2e::WebsiteLinkName()};
}

class LinkedRemoval : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }

    // The planted links go from the Unix side, which follows none of them,
    // before their targets do.
    void RemovePlantedLinks() {
        for (const std::string& link : planted_) testdriver::RemoveTreeFromUnix(WideFromUtf8(link));
        planted_.clear();
    }
    void Clear() {
        RemovePlantedLinks();
        testdriver::RemoveTreeFromUnix(WideFromUtf8(UserPrograms() + "Quonel"));
        testdriver::RemoveTreeFromUnix(L"C:\\ProgramData\\Quonel");
        e2e::RemoveInstallation(kGames);
    }

    void Install(const std::string& target) {
        e2e::InstallerRun run(e2e::EnvPath("VQ_INSTALLER"));
        ASSERT_TRUE(run.OpenWizard());
        run.AcceptLicence();
        run.Confirm(target, false, false);
        auto closing = run.WaitForClosingMessage();
        ASSERT_TRUE(closing);
        run.Close(*closing);
        ASSERT_EQ(run.WaitForEnd(), std::optional<DWORD>(0));
        ASSERT_TRUE(e2e::FileExists(target + "uninstall.exe"));
    }

    void PlantLink(const std::string& link, const std::string& target) {
        Link(link, target);
        planted_.push_back(link);
    }

    // A folder of canaries, one under each of `names`.
    std::vector<std::string> CanaryFolder(const std::string& folder, const std::vector<std::string>& names) {
        CreateDirectoryW(WideFromUtf8(kCanaries).c_str(), nullptr);
        EXPECT_TRUE(CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr)) << folder;
        std::vector<std::string> canaries;
        for (const std::string& name : names) {
            WriteCanary(folder + name);
            canaries.push_back(folder + name);
        }
        return canaries;
    }

    // The uninstaller started from `file`, answered Yes and OK; its closing text.
    std::string Remove(const std::string& file) {
        vqtest::Process uninstaller;
        EXPECT_TRUE(uninstaller.Start("\"" + file + "\""));
        auto question = vqtest::WaitForMessageBox(uninstaller.Id(), 30000);
        if (!question) {
            ADD_FAILURE() << "no question";
            return std::string();
        }
        EXPECT_TRUE(vqtest::AnswerMessageBox(*question, Yes()));
        EXPECT_TRUE(vqtest::WaitUntil([&] { return !IsWindow(question->handle); }, 5000));
        auto closing = vqtest::WaitForMessageBox(uninstaller.Id(), 30000);
        if (!closing) {
            auto other = vqtest::WaitForMessageBox(0, 1000);
            ADD_FAILURE() << "no closing message" << (other ? "; a box says: " + other->text : std::string());
            uninstaller.Kill();
            return std::string();
        }
        EXPECT_TRUE(vqtest::AnswerMessageBox(*closing, Ok()));
        EXPECT_TRUE(uninstaller.Wait(30000));
        EXPECT_TRUE(vqtest::WaitUntil(e2e::NoUninstallerRuns, 20000)) << "the finishing copy still runs";
        return closing->text;
    }

    std::vector<std::string> planted_;
};

TEST_F(LinkedRemoval, NoLinkInTheInstallationOrTheUsersFoldersLeadsElsewhere) {
    const std::string target = "C:\\Games\\Quonel Linked\\";
    const std::vector<std::string> linkNames = StartMenuNames();
    // What the closing message must say of what stays (empty: nothing asked).
    const std::string folderKept =
        e2e::RussianRun() ? "сохранена: в ней есть файлы, установленные не с программой"
                          : "has been kept: it holds files that were not installed with the program";
    const struct {
        const char* what;
        std::string closingSays;
        std::function<std::vector<std::string>()> plant;
        bool removesTheRest;  // false: a file that cannot be taken keeps everything
    } cases[] = {
        {"the language folder is a link", folderKept,
         [&]() {
             auto canaries = CanaryFolder(std::string(kCanaries) + "language\\", {"russian.lng", "english.lng"});
             PlantLink(target + "language", std::string(kCanaries) + "language");
             return canaries;
         },
         true},
        // A link under a name of the product is not taken: nothing goes, and the box names it.
        {"a payload file is a link", target + "vqm0.pak" + (e2e::RussianRun() ? " (ссылка на другое место)"
                                                                              : " (a link to another place)"),
         [&]() {
             auto canaries = CanaryFolder(std::string(kCanaries) + "files\\", {"vqm0.pak"});
             DeleteFileW(WideFromUtf8(target + "vqm0.pak").c_str());
             PlantLink(target + "vqm0.pak", canaries[0]);
             return canaries;
         },
         false},
        {"the user's Start-menu folder is a link", "",
         [&]() {
             std::vector<std::string> names = linkNames;
             names.push_back("canary.txt");
             auto canaries = CanaryFolder(std::string(kCanaries) + "menu\\", names);
             PlantLink(UserPrograms() + "Quonel", std::string(kCanaries) + "menu");
             return canaries;
         },
         true},
        // Set where the user sets it: the shell, asked for the folder, writes it into Shell Folders too.
        {"the user's registry names C:\\ProgramData as the programs folder", "",
         [&]() {
             CreateDirectoryW(L"C:\\ProgramData", nullptr);
             std::vector<std::string> names = linkNames;
             names.push_back("canary.txt");
             auto canaries = CanaryFolder("C:\\ProgramData\\Quonel\\", names);
             e2e::RegWrite(HKEY_CURRENT_USER, kUserShellFolders, "Programs", "C:\\ProgramData");
             e2e::RegWrite(HKEY_CURRENT_USER, kShellFolders, "Programs", "C:\\ProgramData");
             return canaries;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const e2e::SavedRegValue programs(HKEY_CURRENT_USER, kShellFolders, "Programs");
        const e2e::SavedRegValue userPrograms(HKEY_CURRENT_USER, kUserShellFolders, "Programs");
        Install(target);
        const std::vector<std::string> canaries = c.plant();
        ASSERT_FALSE(canaries.empty());
        const std::string closing = Remove(target + "uninstall.exe");
        for (const std::string& canary : canaries) EXPECT_TRUE(CanaryIntact(canary)) << canary;
        if (!c.closingSays.empty()) {
            EXPECT_NE(closing.find(c.closingSays), std::string::npos) << closing;
        }
        // What was the product's own went all the same, or all of it stayed.
        for (const char* name : {"VQuonel.exe", "vqf.pak", "riched32.dll"}) {
            EXPECT_NE(Exists(target + name), c.removesTheRest) << name << "\n" << closing;
        }
        Clear();
        testdriver::RemoveTreeFromUnix(WideFromUtf8(kCanaries));
    }
}

TEST_F(LinkedRemoval, AnInstallFolderThatIsALinkIsNotRemovedThrough) {
    const std::string target = "C:\\Games\\Quonel Through\\";
    const std::string real = "C:\\Games\\Quonel Real";
    Install(target);
    // The installation moves away and a link takes its place.
    ASSERT_TRUE(MoveFileW(WideFromUtf8(target.substr(0, target.size() - 1)).c_str(), WideFromUtf8(real).c_str()));
    PlantLink(target.substr(0, target.size() - 1), real);

    Remove(target + "uninstall.exe");

    for (const vqpayload::File& file : vqpayload::kFiles) {
        EXPECT_TRUE(Exists(real + "\\" + file.name)) << file.name << " was deleted through the link";
    }
    RemovePlantedLinks();
    testdriver::RemoveTreeFromUnix(WideFromUtf8(real));
}

}  // namespace

// The installer's start-up checks, driven from outside as a person meets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "E2eSupport.h"
#include "Walkthrough.h"

using e2e::RussianRun;
using vqtest::Process;

namespace {

const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";

std::string Installer() { return e2e::EnvPath("VQ_INSTALLER"); }

// Makes the user's "Programs" folder value one that folder discovery cannot
// read (a binary value), so that a discovery that runs shows its own message.
bool BreakProgramsFolderValue() {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return false;
    const DWORD binary = 1;
    const LONG rc = RegSetValueExA(k, "Programs", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&binary),
                                   sizeof(binary));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Answers the language question of an English locale with Yes, so the run
// goes on as in a Russian one.
void PassLanguageQuestion(Process& installer) {
    if (RussianRun()) return;
    auto box = vqtest::WaitForMessageBox(installer.Id(), 15000);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->caption, "Russian is not basic language on your computer!");
    ASSERT_TRUE(vqtest::AnswerMessageBox(*box, "Да"));
    ASSERT_TRUE(vqtest::WaitUntil([&] { return !IsWindow(box->handle); }, 5000));
}

TEST(LanguageQuestion, AskedOnlyOutsideCyrillicLocales) {
    Process installer;
    ASSERT_TRUE(installer.Start(Quoted(Installer())));
    if (RussianRun()) {
        EXPECT_TRUE(e2e::WentOnPastStartup(installer));
        EXPECT_TRUE(vqtest::TopLevelWindows(installer.Id()).empty() ||
                    vqtest::TopLevelWindows(installer.Id())[0].className != "#32770");
        installer.Kill();
        return;
    }
    auto box = vqtest::WaitForMessageBox(installer.Id(), 15000);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "Russian is not basic language on your computer!");
    // The text as the box holds it: the Russian line reads as Russian also on
    // this code page, so the question asks what it says.
    EXPECT_EQ(box->text, e2e::LanguageQuestionText());
    EXPECT_EQ(box->buttons, (std::vector<std::string>{"Да", "Нет"}));
    ASSERT_TRUE(vqtest::AnswerMessageBox(*box, "Нет"));
    EXPECT_EQ(installer.Wait(10000), std::optional<DWORD>(0));
}

TEST(LanguageQuestion, YesGoesOn) {
    if (RussianRun()) GTEST_SKIP() << "no question in a Russian locale";
    Process installer;
    ASSERT_TRUE(installer.Start(Quoted(Installer())));
    PassLanguageQuestion(installer);
    EXPECT_TRUE(e2e::WentOnPastStartup(installer));
    installer.Kill();
}

TEST(RunningCopy, IsAskedToQuitAndTheInstallerGoesOn) {
    Process program;
    ASSERT_TRUE(program.Start(Quoted(e2e::EnvPath("VQ_STANDIN_PROGRAM"))));
    ASSERT_TRUE(vqtest::WaitForWindow(program.Id(), "TVQMainForm", 15000));
    Process installer;
    ASSERT_TRUE(installer.Start(Quoted(Installer())));
    EXPECT_EQ(program.Wait(10000), std::optional<DWORD>(0)) << "the running copy ends on WM_QUIT";
    PassLanguageQuestion(installer);
    EXPECT_TRUE(e2e::WentOnPastStartup(installer));
    installer.Kill();
    program.Kill();
}

TEST(RunningCopy, MappingWithoutWindowPostsNothingAndGoesOn) {
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "vquonel_memfile");
    ASSERT_NE(mapping, nullptr);
    Process installer;
    ASSERT_TRUE(installer.Start(Quoted(Installer())));
    PassLanguageQuestion(installer);
    EXPECT_TRUE(e2e::WentOnPastStartup(installer));
    installer.Kill();
    CloseHandle(mapping);
}

// Copies of the built installer, each changed in one way.
struct Damage {
    const char* what;
    void (*apply)(std::vector<unsigned char>&);
};

size_t FindBytes(const std::vector<unsigned char>& data, const std::string& needle) {
    auto it = std::search(data.begin(), data.end(), needle.begin(), needle.end());
    return it == data.end() ? std::string::npos : static_cast<size_t>(it - data.begin());
}

// Appends 512 bytes and sets the certificate directory entry (offset, size)
// to name them, as a signature's table would be named: no records in them.
void FrameTail(std::vector<unsigned char>& f) {
    uint32_t pe = 0;
    std::memcpy(&pe, &f[0x3C], 4);
    uint16_t magic = 0;
    std::memcpy(&magic, &f[pe + 24], 2);
    const size_t entry = pe + 24 + (magic == 0x20B ? 112 : 96) + 4 * 8;
    const uint32_t frame[2] = {static_cast<uint32_t>(f.size()), 512};
    std::memcpy(&f[entry], frame, 8);
    f.resize(f.size() + 512, 0);
}

const Damage kDamages[] = {
    {"a byte of the DOS stub's text",
     [](std::vector<unsigned char>& f) { f[FindBytes(f, "This program cannot") + 5] ^= 0x20; }},
    {"a byte inside a payload package",
     [](std::vector<unsigned char>& f) { f[FindBytes(f, "VQPAK") + 4000] ^= 0x01; }},
    {"the last byte", [](std::vector<unsigned char>& f) { f.back() ^= 0xFF; }},
    {"one byte appended", [](std::vector<unsigned char>& f) { f.push_back(0); }},
    {"one byte cut off", [](std::vector<unsigned char>& f) { f.pop_back(); }},
    {"eight bytes cut off", [](std::vector<unsigned char>& f) { f.resize(f.size() - 8); }},
    {"a tail of zeros that the certificate entry frames, without records", FrameTail},
};

// Each damaged copy is started twice: with a registry value that a folder
// discovery would fail on with a message of its own (the check's message
// must come before it, and alone), and with the registry intact, where the
// wizard is built beside the check (nothing of it may exist while the
// check's message shows).
TEST(Integrity, DamagedCopiesShowOnlyTheDistortedMessage) {
    const auto original = e2e::ReadFileBytes(Installer());
    ASSERT_GT(original.size(), 100000u);
    const std::string folder = e2e::FreshTempFolder("vq-damaged");

    int index = 0;
    for (const bool registryBroken : {true, false}) {
        SCOPED_TRACE(registryBroken ? "registry value broken" : "registry intact");
        std::optional<e2e::SavedRegValue> programs;
        if (registryBroken) {
            programs.emplace(HKEY_CURRENT_USER, kShellFolders, "Programs");
            ASSERT_TRUE(BreakProgramsFolderValue());
        }
        for (const Damage& d : kDamages) {
            SCOPED_TRACE(d.what);
            auto copy = original;
            d.apply(copy);
            const std::string path = folder + "damaged" + std::to_string(index++) + ".exe";
            ASSERT_TRUE(e2e::WriteFileBytes(path, copy));
            Process installer;
            ASSERT_TRUE(installer.Start(Quoted(path)));
            auto box = e2e::ExpectBox(installer.Id(), "Quonel",
                                      RussianRun() ? "Файл пакета установки искажён!\r\nВирус?"
                                                   : "The package file has been distorted!\r\nVirus?");
            if (!box) {
                installer.Kill();
                continue;
            }
            e2e::ExpectBoxAlone(installer.Id(), *box);
            vqtest::AnswerMessageBox(*box, box->buttons.empty() ? "OK" : box->buttons[0]);
            EXPECT_EQ(installer.Wait(10000), std::optional<DWORD>(0)) << "ends after the one message";
            installer.Kill();
        }
    }
    e2e::RemoveTree(folder);
}

TEST(Integrity, IntactCopyPassesWhereverItLies) {
    const std::string folder = e2e::FreshTempFolder("vq intact copy");
    const std::string path = folder + "VQSetup copy.exe";
    ASSERT_TRUE(CopyFileA(Installer().c_str(), path.c_str(), FALSE));
    Process installer;
    ASSERT_TRUE(installer.Start(Quoted(path)));
    PassLanguageQuestion(installer);
    EXPECT_TRUE(e2e::WentOnPastStartup(installer));
    installer.Kill();
    e2e::RemoveTree(folder);
}

TEST(Integrity, SignedCopyPassesAndASignedCopyChangedAfterwardsFails) {
    const std::string signedCopy = e2e::EnvPath("VQ_SIGNED_INSTALLER");
    const std::string tampered = e2e::EnvPath("VQ_SIGNED_TAMPERED_INSTALLER");
    if (!e2e::FileExists(signedCopy)) GTEST_SKIP() << "no signed copy was made (osslsigncode missing?)";
    {
        Process installer;
        ASSERT_TRUE(installer.Start(Quoted(signedCopy)));
        PassLanguageQuestion(installer);
        EXPECT_TRUE(e2e::WentOnPastStartup(installer)) << "a signature keeps the check intact";
        installer.Kill();
    }
    {
        Process installer;
        ASSERT_TRUE(installer.Start(Quoted(tampered)));
        auto box = e2e::ExpectBox(installer.Id(), "Quonel",
                                  RussianRun() ? "Файл пакета установки искажён!\r\nВирус?"
                                               : "The package file has been distorted!\r\nVirus?");
        if (box) e2e::ExpectBoxAlone(installer.Id(), *box);
        if (box) vqtest::AnswerMessageBox(*box, box->buttons[0]);
        EXPECT_EQ(installer.Wait(10000), std::optional<DWORD>(0));
        installer.Kill();
    }
}

TEST(Rights, NonAdministratorIsRefusedAfterFolderDiscoveryAndNothingIsInstalled) {
    const std::string noAdmin = e2e::EnvPath("VQ_NOADMIN_INSTALLER");
    {
        Process installer;
        ASSERT_TRUE(installer.Start(Quoted(noAdmin)));
        auto box = e2e::ExpectBox(installer.Id(), "Quonel",
                                  RussianRun() ? "У Вас нет права устанавливать программы!"
                                               : "You have no right to install applications!");
        ASSERT_TRUE(box);
        e2e::ExpectBoxAlone(installer.Id(), *box);
        vqtest::AnswerMessageBox(*box, box->buttons[0]);
        EXPECT_EQ(installer.Wait(10000), std::optional<DWORD>(0));
    }
    EXPECT_FALSE(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(e2e::FolderExists("C:\\Program Files\\VQuonel"));

    // Folder discovery runs first: when it fails, its message comes instead.
    e2e::SavedRegValue programs(HKEY_CURRENT_USER, kShellFolders, "Programs");
    ASSERT_TRUE(BreakProgramsFolderValue());
    Process installer;
    ASSERT_TRUE(installer.Start(Quoted(noAdmin)));
    auto box = e2e::ExpectBox(installer.Id(), "Quonel",
                              RussianRun() ? "Нет доступа к системному реестру" : "No access to system registry");
    if (box) e2e::ExpectBoxAlone(installer.Id(), *box);
    if (box) vqtest::AnswerMessageBox(*box, box->buttons[0]);
    EXPECT_EQ(installer.Wait(10000), std::optional<DWORD>(0));
    installer.Kill();
}

}  // namespace

// The whole installer end to end: wizard, files, registration, shortcuts,
// closing message and launch, as a person goes through them.
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "VQPayloadTable.h"
#include "Walkthrough.h"

using e2e::InstallerRun;
using e2e::DesktopLink;
using e2e::PayloadFile;
using e2e::StartMenuDir;
using e2e::UninstallLinkName;
using e2e::WebsiteLinkName;
using e2e::RussianRun;

namespace {

const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";
const std::string kWowUninstallKey = "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";
const char* const kTarget = "C:\\Games\\Quonel Test\\";

std::string Installer() { return e2e::EnvPath("VQ_INSTALLER"); }
void RemoveInstallation() { e2e::RemoveInstallation("C:\\Games"); }

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void SetUp() override { RemoveInstallation(); }
    void TearDown() override { RemoveInstallation(); }

    // One whole run with the given choices; returns the closing message seen.
    std::optional<vqtest::MessageBoxInfo> RunThrough(InstallerRun& run, const std::optional<std::string>& folder,
                                                     bool desktop, bool launch) {
        if (!run.OpenWizard()) return std::nullopt;
        run.AcceptLicence();
        run.Confirm(folder, desktop, launch);
        HWND progress = vqtest::WaitForWindow(run.Process().Id(), "PlainWindow", 20000);
        EXPECT_NE(progress, nullptr) << "the progress window did not show";
        return run.WaitForClosingMessage();
    }
};

// A path this program built from ANSI texts, for the wide readers.
std::wstring WideFromAnsi(const std::string& path) {
    std::wstring wide(path.size() + 1, L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size())) - 1);
    return wide;
}

// Texts that this program reads through the ANSI calls come in the locale's
// code page; the expectations here are UTF-8.
std::string Ansi(const std::string& utf8) {
    const std::wstring wide = vqtest::WideFromUtf8(utf8);
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &out[0], size, nullptr, nullptr);
    return out;
}

// The size in bytes the registry holds for a value of the native view, as a
// reader of the raw data sees it; nullopt when it is missing.
std::optional<DWORD> RegValueSize(const std::string& key, const char* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, vqtest::WideFromUtf8(key).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                      &opened) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD size = 0;
    const LONG result = RegQueryValueExW(opened, vqtest::WideFromUtf8(name).c_str(), nullptr, nullptr, nullptr, &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return size;
}

HWND WaitForProgram(int timeoutMs) {
    HWND found = nullptr;
    vqtest::WaitUntil([&] { return (found = FindWindowA("TVQMainForm", nullptr)) != nullptr; }, timeoutMs);
    return found;
}

// The program's main window exists a moment before the line that names its
// start folder: wait for the line.
std::string ProgramStartFolder(HWND program) {
    const std::string marker = "Started in: ";
    std::string shown;
    vqtest::WaitUntil(
        [&] {
            shown = vqtest::WindowText(GetDlgItem(program, 100));
            return shown.find(marker) != std::string::npos;
        },
        5000);
    const size_t at = shown.find(marker);
    return at == std::string::npos ? std::string() : shown.substr(at + marker.size());
}

TEST_F(Install, FullRunLeavesAWorkingInstallation) {
    InstallerRun run(Installer());
    auto closing = RunThrough(run, std::string(kTarget), true, true);
    ASSERT_TRUE(closing);
    EXPECT_EQ(closing->caption, "Quonel");
    EXPECT_EQ(closing->text, e2e::ClosingMessage(true)) << "Russian in both modes";
    EXPECT_EQ(closing->buttons, (std::vector<std::string>{"ОК"})) << "the closing message is Russian in both modes";
    EXPECT_EQ(vqtest::WaitForWindow(run.Process().Id(), "PlainWindow", 0), nullptr) << "progress hidden by then";
    run.Close(*closing);

    // The program starts in the installation folder and comes to the front.
    HWND program = WaitForProgram(20000);
    ASSERT_NE(program, nullptr) << "the installed program did not start";
    EXPECT_EQ(ProgramStartFolder(program), "C:\\Games\\Quonel Test");
    EXPECT_EQ(run.WaitForEnd(30000), std::optional<DWORD>(0));
    EXPECT_EQ(GetForegroundWindow(), program);

    // The sixteen files, byte for byte.
    for (const vqpayload::File& file : vqpayload::kFiles) {
        const std::string name = file.name;
        EXPECT_EQ(e2e::ReadFileBytes(kTarget + name), e2e::ReadFileBytes(PayloadFile(name))) << name;
    }
    EXPECT_FALSE(e2e::FileExists(std::string(kTarget) + "~vqf.pak"));

    // The uninstall entry in the native view.
    const std::string displayName = "Quonel";
    char today[16];
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::snprintf(today, sizeof(today), "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    const struct {
        const char* name;
        DWORD type;
        std::string value;
    } values[] = {
        {"DisplayName", REG_SZ, displayName},
        {"UninstallString", REG_SZ, "\"C:\\Games\\Quonel Test\\uninstall.exe\""},
        {"DisplayIcon", REG_SZ, "C:\\Games\\Quonel Test\\VQuonel.exe"},
        {"DisplayVersion", REG_SZ, "7700"},
        {"InstallLocation", REG_SZ, "C:\\Games\\Quonel Test"},
        {"InstallDate", REG_SZ, today},
        {"URLInfoAbout", REG_SZ, "https://quonel.example.org"},
        {"HelpLink", REG_SZ, "https://quonel.example.org/VQuonel.htm"},
        {"URLUpdateInfo", REG_SZ, "https://quonel.example.org/VQuonel.htm"},
    };
    for (const auto& v : values) {
        DWORD type = 0;
        EXPECT_EQ(e2e::RegRead(HKEY_LOCAL_MACHINE, kUninstallKey, v.name, &type), std::optional<std::string>(v.value))
            << v.name;
        EXPECT_EQ(type, v.type) << v.name;
        // UTF-16 with its terminating NUL, as a reader of the raw value expects.
        EXPECT_EQ(RegValueSize(kUninstallKey, v.name),
                  std::optional<DWORD>(static_cast<DWORD>((vqtest::WideFromUtf8(v.value).size() + 1) * 2)))
            << v.name;
    }
    // A text of the program's own, as the registry holds it (UTF-16).
    const std::string publisher = RussianRun() ? "Квонель-Софт" : "Quonel Soft";
    EXPECT_EQ(e2e::RegReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "Publisher"), std::optional<std::string>(publisher));
    EXPECT_EQ(RegValueSize(kUninstallKey, "Publisher"),
              std::optional<DWORD>(static_cast<DWORD>((vqtest::WideFromUtf8(publisher).size() + 1) * 2)));
    const struct {
        const char* name;
        DWORD value;
    } numbers[] = {{"VersionMajor", 7700}, {"VersionMinor", 0}, {"NoModify", 1}, {"NoRepair", 1}};
    for (const auto& n : numbers) {
        DWORD type = 0;
        auto raw = e2e::RegRead(HKEY_LOCAL_MACHINE, kUninstallKey, n.name, &type);
        ASSERT_TRUE(raw) << n.name;
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << n.name;
        DWORD number = 0;
        std::memcpy(&number, raw->data(), 4);
        EXPECT_EQ(number, n.value) << n.name;
    }
    DWORD type = 0;
    auto size = e2e::RegRead(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize", &type);
    ASSERT_TRUE(size);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    DWORD sizeKb = 0;
    std::memcpy(&sizeKb, size->data(), 4);
    uint64_t payloadBytes = 0;
    for (const vqpayload::File& file : vqpayload::kFiles) payloadBytes += e2e::ReadFileBytes(PayloadFile(file.name)).size();
    EXPECT_EQ(sizeKb, payloadBytes >> 10);
    if (e2e::Win64Run()) {
        EXPECT_FALSE(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY))
            << "nothing under WOW6432Node";
    }

    // The shortcuts.
    const std::string description = RussianRun() ? "Квонель-Вердикс" : "Quonel & Verdix";  // as the link holds it
    const struct {
        std::string link;
        std::string target;
    } links[] = {
        {StartMenuDir() + "Quonel.lnk", std::string(kTarget) + "VQuonel.exe"},
        {DesktopLink(), std::string(kTarget) + "VQuonel.exe"},
        {StartMenuDir() + Ansi(UninstallLinkName()), std::string(kTarget) + "Uninstall.exe"},
    };
    for (const auto& l : links) {
        auto info = e2e::ReadShellLink(WideFromAnsi(l.link));
        ASSERT_TRUE(info) << l.link;
        EXPECT_EQ(_stricmp(info->target.c_str(), l.target.c_str()), 0) << info->target;
        // The file name as the installer spells it: "Uninstall.exe" for the file uninstall.exe.
        const std::string fileName = l.target.substr(l.target.rfind('\\') + 1);
        EXPECT_EQ(info->target.substr(info->target.size() - std::min(info->target.size(), fileName.size())), fileName)
            << info->target;
        EXPECT_EQ(info->folder, kTarget);
        EXPECT_EQ(info->description, description);
        EXPECT_EQ(_stricmp(info->icon.c_str(), l.target.c_str()), 0) << info->icon;
        EXPECT_EQ(info->iconIndex, 0);
        EXPECT_EQ(info->showCommandField, SW_SHOW) << l.link;
    }
    const auto url = e2e::ReadFileBytes(StartMenuDir() + Ansi(WebsiteLinkName()));
    EXPECT_EQ(std::string(url.begin(), url.end()), "[InternetShortcut]\r\nURL=https://quonel.example.org\r\n");

    // Copies of the links for the independent reader that runs after this test.
    const std::string keep = e2e::EnvPath("VQ_LINK_COPIES");
    if (!keep.empty()) {
        e2e::RemoveTree(keep);
        CreateDirectoryA(keep.c_str(), nullptr);
        CopyFileA(links[0].link.c_str(), (keep + "\\program.lnk").c_str(), FALSE);
        CopyFileA(links[1].link.c_str(), (keep + "\\desktop.lnk").c_str(), FALSE);
        CopyFileA(links[2].link.c_str(), (keep + "\\uninstall.lnk").c_str(), FALSE);
    }

    // The system's own list of installed programs names the product.
    const std::string listed = e2e::CaptureOutput("uninstaller.exe --list");
    EXPECT_NE(listed.find("VQuonel|||Quonel"), std::string::npos) << listed;

    PostMessageA(program, WM_QUIT, 0, 0);
    ASSERT_TRUE(vqtest::WaitUntil([] { return FindWindowA("TVQMainForm", nullptr) == nullptr; }, 10000));

    // Opening the Start-menu shortcut through the shell starts the program.
    ShellExecuteA(nullptr, "open", links[0].link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    HWND again = WaitForProgram(20000);
    ASSERT_NE(again, nullptr) << "the Start-menu shortcut did not start the program";
    EXPECT_EQ(ProgramStartFolder(again), "C:\\Games\\Quonel Test");
}

TEST_F(Install, WithoutOptionsNoDesktopLinkAndNoStart) {
    InstallerRun run(Installer());
    auto closing = RunThrough(run, std::string(kTarget), false, false);
    ASSERT_TRUE(closing);
    EXPECT_EQ(closing->text, e2e::ClosingMessage(false));
    run.Close(*closing);
    EXPECT_EQ(run.WaitForEnd(10000), std::optional<DWORD>(0)) << "ends as soon as the message is closed";
    EXPECT_EQ(FindWindowA("TVQMainForm", nullptr), nullptr);
    EXPECT_FALSE(e2e::FileExists(DesktopLink()));
    EXPECT_TRUE(e2e::FileExists(StartMenuDir() + "Quonel.lnk"));
    EXPECT_TRUE(e2e::FileExists(std::string(kTarget) + "VQuonel.exe"));
}

TEST_F(Install, CancelLeavesNothingBehind) {
    const struct {
        const char* what;
        bool onSettingsPage;
        bool closeBox;
    } ways[] = {
        {"Cancel on the licence page", false, false},
        {"Cancel on the settings page", true, false},
        {"the close box", true, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        InstallerRun run(Installer());
        ASSERT_TRUE(run.OpenWizard());
        if (way.onSettingsPage) run.AcceptLicence();
        if (way.closeBox) PostMessageA(run.Wizard(), WM_SYSCOMMAND, SC_CLOSE, 0);
        else ASSERT_TRUE(run.Click(e2e::kCancelLabel));
        EXPECT_EQ(run.WaitForEnd(10000), std::optional<DWORD>(0));
        EXPECT_TRUE(vqtest::TopLevelWindows(run.Process().Id()).empty());
        EXPECT_FALSE(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
        EXPECT_FALSE(e2e::FolderExists("C:\\Program Files\\VQuonel"));
        EXPECT_FALSE(e2e::FolderExists(StartMenuDir()));
    }
}

// The version field of an installed package, at byte offset 6.
void SetPakVersion(const std::string& path, unsigned version) {
    auto bytes = e2e::ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 8u);
    bytes[6] = static_cast<unsigned char>(version & 0xFF);
    bytes[7] = static_cast<unsigned char>(version >> 8);
    ASSERT_TRUE(e2e::WriteFileBytes(path, bytes));
}
unsigned PakVersion(const std::vector<unsigned char>& bytes) { return bytes[6] | (bytes[7] << 8); }

TEST_F(Install, UpgradeAsksBeforeAnOlderPackageReplacesANewerOne) {
    {
        InstallerRun first(Installer());
        auto closing = RunThrough(first, std::string(kTarget), false, false);
        ASSERT_TRUE(closing);
        first.Close(*closing);
        ASSERT_EQ(first.WaitForEnd(), std::optional<DWORD>(0));
    }
    const std::string installed = std::string(kTarget) + "vqm0.pak";
    const auto payload = e2e::ReadFileBytes(PayloadFile("vqm0.pak"));
    const unsigned newer = PakVersion(payload) + 1000;
    const std::string yes = RussianRun() ? "Да" : "Yes";
    const std::string no = RussianRun() ? "Нет" : "No";
    for (const std::string& answer : {no, yes}) {
        SCOPED_TRACE(answer);
        SetPakVersion(installed, newer);
        InstallerRun run(Installer());
        ASSERT_TRUE(run.OpenWizard());
        run.AcceptLicence();
        EXPECT_EQ(vqtest::WindowText(run.PathEdit()), kTarget) << "the earlier installation is proposed";
        run.Confirm(std::nullopt, false, false);
        auto question = vqtest::WaitForMessageBox(run.Process().Id(), 30000);
        ASSERT_TRUE(question);
        const std::string oldText = std::to_string(newer), newText = std::to_string(PakVersion(payload));
        if (RussianRun()) {
            EXPECT_EQ(question->caption, "Резонный вопрос");
            EXPECT_EQ(question->text, "Устанавливаемый файл " + installed +
                                          "\r\nболее старой версии, чем уже установленный.\r\n\r\n"
                                          "Действительно ли Вы хотите заменить уже имеющийся\r\nфайл версии " +
                                          oldText + " на более старый версии " + newText + "?");
        } else {
            EXPECT_EQ(question->caption, "Sound question");
            EXPECT_EQ(question->text, installed +
                                          " file installing is of older version\r\nthan the same already "
                                          "installed.\r\n\r\nDo you really want to replace existing\r\nnew file "
                                          "version " +
                                          oldText + " with an older file version " + newText + "?");
        }
        HWND progress = vqtest::WaitForWindow(run.Process().Id(), "PlainWindow", 0);
        EXPECT_EQ(progress, nullptr) << "the progress window is hidden while the question is open";
        EXPECT_EQ(question->buttons, (std::vector<std::string>{yes, no}));
        ASSERT_TRUE(vqtest::AnswerMessageBox(*question, answer));
        ASSERT_TRUE(vqtest::WaitUntil([&] { return !IsWindow(question->handle); }, 5000));
        auto closing = run.WaitForClosingMessage();
        ASSERT_TRUE(closing);
        EXPECT_EQ(closing->text, e2e::ClosingMessage(false));
        run.Close(*closing);
        EXPECT_EQ(run.WaitForEnd(), std::optional<DWORD>(0));
        const auto now = e2e::ReadFileBytes(installed);
        if (answer == yes) EXPECT_EQ(now, payload);
        else EXPECT_EQ(PakVersion(now), newer);
        EXPECT_FALSE(e2e::FileExists(std::string(kTarget) + "~vqm0.pak"));
    }
}

TEST_F(Install, EarlierEntryUnderWow6432NodeIsProposedAndRemoved) {
    if (!e2e::Win64Run()) GTEST_SKIP() << "32-bit Windows has no WOW6432Node branch";
    e2e::RegWrite(HKEY_LOCAL_MACHINE, kWowUninstallKey, "UninstallString", "C:\\Games\\Old Quonel\\uninstall.exe");
    InstallerRun run(Installer());
    ASSERT_TRUE(run.OpenWizard());
    run.AcceptLicence();
    EXPECT_EQ(vqtest::WindowText(run.PathEdit()), "C:\\Games\\Old Quonel\\");
    run.Confirm(std::nullopt, false, false);
    auto closing = run.WaitForClosingMessage();
    ASSERT_TRUE(closing);
    run.Close(*closing);
    EXPECT_EQ(run.WaitForEnd(), std::optional<DWORD>(0));
    EXPECT_FALSE(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kWowUninstallKey)) << "the outdated entry is gone";
    EXPECT_EQ(e2e::RegRead(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation"),
              std::optional<std::string>("C:\\Games\\Old Quonel"));
    EXPECT_TRUE(e2e::FileExists("C:\\Games\\Old Quonel\\VQuonel.exe"));
}

TEST_F(Install, FailingRegistryWriteShowsTheRightsMessage) {
    InstallerRun run(e2e::EnvPath("VQ_REGFAIL_INSTALLER"));
    ASSERT_TRUE(run.OpenWizard());
    run.AcceptLicence();
    run.Confirm(std::string(kTarget), true, true);
    auto box = vqtest::WaitForMessageBox(run.Process().Id(), 30000);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "Quonel");
    EXPECT_EQ(box->text, RussianRun() ? "У Вас нет права устанавливать программы!\r\nОбратитесь к системному "
                                        "администратору."
                                      : "You have no right to add/remove programs!\r\nPlease contact your system "
                                        "administrator.");
    run.Close(*box);
    EXPECT_EQ(run.WaitForEnd(), std::optional<DWORD>(0)) << "no closing message follows";
    EXPECT_EQ(FindWindowA("TVQMainForm", nullptr), nullptr) << "nothing is started";
    // The values before the refused one stay; nothing after it is done.
    EXPECT_TRUE(e2e::RegRead(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion"));
    EXPECT_FALSE(e2e::RegRead(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation"));
    EXPECT_FALSE(e2e::FileExists(std::string(kTarget) + "VQuonel.exe"));
    EXPECT_FALSE(e2e::FolderExists(StartMenuDir()));
    // What was written for the refused entry is taken back: the uninstaller
    // it was to name, and the folders made for it.
    EXPECT_FALSE(e2e::FileExists(std::string(kTarget) + "uninstall.exe"));
    EXPECT_FALSE(e2e::FolderExists(kTarget));
    EXPECT_FALSE(e2e::FolderExists("C:\\Games")) << "made by this run too";
}

// The same refusal over an earlier installation: what was there before
// stays, the uninstaller among it (replaced in place by the new one).
TEST_F(Install, FailingRegistryWriteKeepsWhatWasThereBefore) {
    CreateDirectoryA("C:\\Games", nullptr);
    CreateDirectoryA(kTarget, nullptr);
    const std::string uninstaller = std::string(kTarget) + "uninstall.exe";
    CopyFileA(PayloadFile("uninstall.exe").c_str(), uninstaller.c_str(), FALSE);
    InstallerRun run(e2e::EnvPath("VQ_REGFAIL_INSTALLER"));
    ASSERT_TRUE(run.OpenWizard());
    run.AcceptLicence();
    run.Confirm(std::string(kTarget), false, false);
    auto box = vqtest::WaitForMessageBox(run.Process().Id(), 30000);
    ASSERT_TRUE(box);
    run.Close(*box);
    EXPECT_EQ(run.WaitForEnd(), std::optional<DWORD>(0));
    EXPECT_TRUE(e2e::FileExists(uninstaller));
    EXPECT_TRUE(e2e::FolderExists(kTarget));
}

}  // namespace

// One whole installation as a person goes through it, run under the system
// code pages where Windows-1251 bytes would not read as Russian: 1252 (an
// English system) and 65001 (UTF-8 as the code page, in Russian and in English
// mode). Every text is compared as the windows hold it (what a screen reader
// reads): the language question, the wizard's pages with the licence text,
// the progress window, the closing message; then the names and descriptions
// of the shortcuts and the texts of the uninstall entry, read as UTF-16, and
// the uninstaller, which finds the shortcuts by those names, removes them. The
// folder holds a letter of the code page beside ASCII, so that the paths the
// system gave travel through the same texts.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Walkthrough.h"

using e2e::RussianRun;
using vqtest::Utf8FromWide;
using vqtest::WideFromUtf8;

namespace {

const std::wstring kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";

// The install folder: a word of this code page (Cyrillic where the code page
// has it, e acute in 1252), then the product word.
std::wstring TargetFolder() {
    const std::wstring word = GetACP() == 1252 ? L"Caf\x00E9" : L"\x0418\x0433\x0440\x044B";  // Café / Игры
    return L"C:\\vq-codepage\\" + word + L" Quonel\\";
}

std::wstring RegText(HKEY root, const std::wstring& key, const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD size = sizeof(value);
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, value, &size) !=
        ERROR_SUCCESS) {
        return L"<missing>";
    }
    return value;
}

std::wstring WithBackslash(std::wstring path) {
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path;
}

std::wstring ShellFolder(const wchar_t* name) {
    return WithBackslash(
        RegText(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", name));
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The installer's progress window, shown or hidden.
HWND ProgressWindow(DWORD processId) {
    for (const vqtest::WindowInfo& w : vqtest::TopLevelWindows(processId, false)) {
        if (w.className == "PlainWindow") return w.handle;
    }
    return nullptr;
}

HWND ChildOfClass(HWND parent, const char* className) {
    for (HWND child : vqtest::ChildWindows(parent)) {
        if (_stricmp(vqtest::ClassName(child).c_str(), className) == 0) return child;
    }
    return nullptr;
}

class CodePageWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void SetUp() override { e2e::RemoveInstallation("C:\\vq-codepage"); }
    void TearDown() override { e2e::RemoveInstallation("C:\\vq-codepage"); }
};

TEST_F(CodePageWalk, EveryTextReadsRightAndNamesTheRightThings) {
    const bool russian = RussianRun();
    const UINT codePage = GetACP();
    SCOPED_TRACE("code page " + std::to_string(codePage) + (russian ? ", Russian mode" : ", English mode"));
    ASSERT_NE(codePage, 1251u) << "this walk is for the code pages where the texts' own bytes would not read";
    const std::wstring folder = TargetFolder();

    e2e::InstallerRun run(e2e::EnvPath("VQ_INSTALLER"));
    ASSERT_TRUE(run.OpenWizard());
    if (russian) {
        EXPECT_FALSE(run.LanguageQuestion()) << "no question in a Cyrillic locale";
    } else {
        ASSERT_TRUE(run.LanguageQuestion());
        EXPECT_EQ(run.LanguageQuestion()->text, e2e::LanguageQuestionText()) << "its Russian line reads as Russian";
        EXPECT_EQ(run.LanguageQuestion()->buttons, (std::vector<std::string>{"Да", "Нет"}));
    }

    // The licence page: every control's text as the window holds it.
    HWND wizard = run.Wizard();
    EXPECT_EQ(vqtest::WindowText(wizard), "Quonel");
    for (const char* text :
         {"Подготовка к установке программы Quonel версии 7700",
          "Лицензионное соглашение с конечным пользователем на использование программного обеспечения \"Quonel\":",
          e2e::kLicenceBoxLabel, e2e::kCancelLabel, e2e::kNextLabel, "Настройки установки",
          "Папка, в которую будет установлена программа:", e2e::kDesktopBoxLabel, e2e::kRunBoxLabel}) {
        EXPECT_TRUE(run.Control(text)) << "no control reads: " << text;
    }
    EXPECT_TRUE(run.Control(e2e::BrowseLabel())) << "no control reads: " << e2e::BrowseLabel();
    HWND licence = ChildOfClass(wizard, "RichEdit20W");
    ASSERT_TRUE(licence);
    EXPECT_EQ(vqtest::WindowText(licence), e2e::LicenceText());
    EXPECT_EQ(vqtest::WindowText(run.PathEdit()), "C:\\Program Files\\VQuonel\\") << "the proposed folder";

    // The settings page, then the installation into a folder of this code page.
    run.AcceptLicence();
    run.Confirm(Utf8FromWide(folder), true, false);
    auto closing = run.WaitForClosingMessage();
    ASSERT_TRUE(closing) << "no closing message";
    EXPECT_EQ(closing->caption, "Quonel");
    EXPECT_EQ(closing->text, e2e::ClosingMessage(true));
    EXPECT_EQ(closing->buttons, (std::vector<std::string>{"ОК"}));

    // The progress window, hidden by now, keeps its caption and its last line.
    HWND progress = ProgressWindow(run.Process().Id());
    ASSERT_TRUE(progress) << "no progress window";
    EXPECT_EQ(vqtest::WindowText(progress), russian ? "Установка файлов Quonel 7700" : "Quonel 7700 files copying...");
    HWND status = ChildOfClass(progress, "Static");
    ASSERT_TRUE(status);
    EXPECT_EQ(vqtest::WideWindowText(status), folder + L"riched32.dll") << "the last file, its path as written";
    run.Close(*closing);
    EXPECT_EQ(run.WaitForEnd(), std::optional<DWORD>(0));

    // The shortcuts: their file names and descriptions in the run's language.
    const std::wstring description = russian ? L"\x041A\x0432\x043E\x043D\x0435\x043B\x044C-\x0412\x0435\x0440\x0434"
                                               L"\x0438\x043A\x0441"  // Квонель-Вердикс
                                             : L"Quonel & Verdix";
    const std::wstring startMenu = ShellFolder(L"Common Programs") + L"Quonel\\";
    const struct {
        std::wstring link, target;
    } links[] = {
        {startMenu + L"Quonel.lnk", folder + L"VQuonel.exe"},
        {ShellFolder(L"Common Desktop") + L"Quonel.lnk", folder + L"VQuonel.exe"},
        {startMenu + WideFromUtf8(e2e::UninstallLinkName()), folder + L"Uninstall.exe"},
    };
    for (const auto& l : links) {
        const auto link = e2e::ReadShellLink(l.link);
        ASSERT_TRUE(link) << Utf8FromWide(l.link);
        EXPECT_TRUE(SameText(WideFromUtf8(link->target), l.target)) << link->target;
        const std::wstring fileName = l.target.substr(l.target.rfind(L'\\') + 1);  // spelt as the installer does
        const std::wstring target = WideFromUtf8(link->target);
        EXPECT_EQ(target.substr(target.size() - std::min(target.size(), fileName.size())), fileName) << link->target;
        EXPECT_EQ(link->folder, Utf8FromWide(folder));
        EXPECT_EQ(link->description, Utf8FromWide(description));
    }
    const std::wstring website = startMenu + WideFromUtf8(e2e::WebsiteLinkName());
    EXPECT_NE(GetFileAttributesW(website.c_str()), INVALID_FILE_ATTRIBUTES) << Utf8FromWide(website);

    // The uninstall entry's texts, as the system's list of programs reads them.
    const std::wstring location = folder.substr(0, folder.size() - 1);
    const struct {
        const wchar_t* name;
        std::wstring value;
    } values[] = {
        {L"DisplayName", L"Quonel"},
        {L"Publisher", russian ? L"\x041A\x0432\x043E\x043D\x0435\x043B\x044C-\x0421\x043E\x0444\x0442"  // Квонель-Софт
                               : L"Quonel Soft"},
        {L"InstallLocation", location},
        {L"UninstallString", L"\"" + folder + L"uninstall.exe\""},
        {L"DisplayIcon", folder + L"VQuonel.exe"},
    };
    for (const auto& v : values) {
        EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, v.name), v.value) << Utf8FromWide(v.name);
    }

    // The uninstaller finds the shortcuts by those names and removes them;
    // its question names the folder as the installer wrote it.
    vqtest::Process uninstaller;
    ASSERT_TRUE(uninstaller.Start(L"\"" + folder + L"uninstall.exe\""));
    auto question = vqtest::WaitForMessageBox(uninstaller.Id(), 30000);
    ASSERT_TRUE(question) << "no question of the uninstaller";
    EXPECT_NE(question->text.find(Utf8FromWide(location)), std::string::npos) << question->text;
    ASSERT_FALSE(question->buttons.empty());
    ASSERT_TRUE(vqtest::AnswerMessageBox(*question, question->buttons.front()));  // Yes
    ASSERT_TRUE(vqtest::WaitUntil([&] { return !IsWindow(question->handle); }, 5000));
    // The closing message may come from the copy that finishes the removal.
    auto removed = vqtest::WaitForMessageBox(0, 30000);
    ASSERT_TRUE(removed) << "no closing message of the uninstaller";
    ASSERT_TRUE(vqtest::AnswerMessageBox(*removed, removed->buttons.front()));
    EXPECT_EQ(removed->caption, "Quonel");
    EXPECT_EQ(uninstaller.Wait(15000), std::optional<DWORD>(0));
    for (const std::wstring& file : {links[0].link, links[1].link, links[2].link, website}) {
        EXPECT_TRUE(vqtest::WaitUntil([&] { return GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES; },
                                      10000))
            << Utf8FromWide(file) << " is left behind";
    }
}

}  // namespace

// The wizard driven from outside: its pages and their states, the ways out,
// the folder rule and the folder's creation, the folder picker. A test build
// runs the installer's start-up and wizard and writes the wizard's answer
// (InstallConfirmed, CreateDesktopIcon, RunAfterInstall, InstallDir) to a file
// beside itself instead of installing.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "Walkthrough.h"

using e2e::kCancelLabel;
using e2e::kDesktopBoxLabel;
using e2e::kLicenceBoxLabel;
using e2e::kNextLabel;
using e2e::kRunBoxLabel;

namespace {

const std::string kRule = e2e::kPathRule;
const std::string kCannotCreate = "Папку с таким именем создать невозможно!";
const std::string kDefaultFolder = "C:\\Program Files\\VQuonel\\";

// A copy of the test build in a folder of its own, so that the runs of the two
// prefixes keep their answers apart; its answer file; the run.
class WizardRun {
public:
    WizardRun() {
        folder_ = e2e::FreshTempFolder("vq-wizard-run");
        const std::string exe = folder_ + "VQSetupWizard.exe";
        EXPECT_TRUE(CopyFileA(e2e::EnvPath("VQ_WIZARD_INSTALLER").c_str(), exe.c_str(), FALSE));
        run_ = std::make_unique<e2e::InstallerRun>(exe);
        wizard_ = run_->OpenWizard();
    }
    ~WizardRun() {
        run_.reset();
        e2e::RemoveTree(folder_);
    }

    e2e::InstallerRun& Run() { return *run_; }
    HWND Wizard() const { return wizard_; }
    HWND Find(const std::string& label) const { return run_->Control(label); }
    HWND ChildOfClass(const std::string& className) const {
        for (HWND child : vqtest::ChildWindows(wizard_)) {
            if (vqtest::ClassName(child) == className) return child;
        }
        return nullptr;
    }
    HWND LicenceText() const { return ChildOfClass("RichEdit20W"); }
    // The focused control of the wizard. The windows of the other prefix's
    // run share the display and may take the activation; the wizard is
    // brought to the front first, as a person would click on it.
    HWND Focused() const {
        SetForegroundWindow(wizard_);
        return vqtest::FocusedWindow(wizard_);
    }

    // The answer, after the installer has ended by itself.
    std::map<std::string, std::string> Answer() {
        EXPECT_EQ(run_->WaitForEnd(15000), std::optional<DWORD>(0)) << "the installer ends with code 0";
        const std::map<std::string, std::string> values = e2e::ReadWizardResult(folder_ + "wizard-result.txt");
        EXPECT_EQ(values.size(), 4u) << "no answer was written";
        return values;
    }

private:
    std::string folder_;
    std::unique_ptr<e2e::InstallerRun> run_;
    HWND wizard_ = nullptr;
};

std::string ShownText(HWND window) { return vqtest::WindowText(window); }

int Height(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

bool Enabled(HWND window) { return IsWindowEnabled(window) != FALSE; }
bool Visible(HWND window) { return IsWindowVisible(window) != FALSE; }

// The warning box: its text as the installer's bytes, answered with its button.
void ExpectWarning(DWORD processId, const std::string& text) {
    auto box = vqtest::WaitForMessageBox(processId, 15000);
    ASSERT_TRUE(box) << "no warning: " << text;
    EXPECT_EQ(box->caption, "Quonel");
    EXPECT_EQ(ShownText(GetDlgItem(box->handle, 0xFFFF)), text);
    EXPECT_EQ(box->buttons.size(), 1u);
    vqtest::AnswerMessageBox(*box, box->buttons.front());
    ASSERT_TRUE(vqtest::WaitUntil([&] { return !IsWindow(box->handle); }, 5000));
}

std::string Temp() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    return temp;
}

TEST(WizardPages, LicencePageThenSettingsPage) {
    WizardRun w;
    HWND wizard = w.Wizard();
    ASSERT_TRUE(wizard);

    // The form: client 553 x 301, system menu and sizeable border only, on top.
    const vqtest::WindowInfo info = vqtest::Describe(wizard);
    RECT client;
    GetClientRect(wizard, &client);
    EXPECT_EQ(client.right, 553);
    EXPECT_EQ(client.bottom, 301);
    EXPECT_TRUE(info.style & WS_SYSMENU);
    EXPECT_TRUE(info.style & WS_THICKFRAME);
    EXPECT_FALSE(info.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(info.exStyle & WS_EX_TOPMOST);
    EXPECT_EQ(info.caption, "Quonel");
    const int screenX = GetSystemMetrics(SM_CXSCREEN), screenY = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_NEAR(info.rect.left + info.rect.right, screenX, 1) << "centred";
    EXPECT_NEAR(info.rect.top + info.rect.bottom, screenY, 1) << "centred";

    // Texts as the windows hold them: Russian on every code page.
    HWND title = w.Find("Подготовка к установке программы Quonel версии 7700");
    ASSERT_TRUE(title);
    EXPECT_EQ(Height(title), 17);
    HWND preLicence = w.Find("Лицензионное соглашение с конечным пользователем на использование программного "
                             "обеспечения \"Quonel\":");
    ASSERT_TRUE(preLicence);
    HWND licence = w.LicenceText();
    ASSERT_TRUE(licence);
    EXPECT_EQ(ShownText(licence), e2e::LicenceText());
    EXPECT_TRUE(GetWindowLongA(licence, GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(vqtest::WaitUntil([&] { return w.Focused() == licence; }, 5000)) << "the focus starts in the licence";

    HWND licenceBox = w.Find(kLicenceBoxLabel);
    HWND next = w.Find(kNextLabel);
    HWND cancel = w.Find(kCancelLabel);
    HWND desktop = w.Find(kDesktopBoxLabel);
    HWND run = w.Find(kRunBoxLabel);
    HWND edit = w.Run().PathEdit();
    HWND browse = w.Find(e2e::BrowseLabel());
    HWND group = w.Find("Настройки установки");
    ASSERT_TRUE(licenceBox && next && cancel && desktop && run && edit && browse && group);
    EXPECT_FALSE(vqtest::IsChecked(licenceBox));
    EXPECT_TRUE(vqtest::IsChecked(desktop));
    EXPECT_TRUE(vqtest::IsChecked(run));
    EXPECT_FALSE(Enabled(next));
    EXPECT_TRUE(Enabled(cancel));
    EXPECT_FALSE(Visible(group));
    EXPECT_EQ(ShownText(edit), kDefaultFolder);
    EXPECT_FALSE(vqtest::ClickControl(next)) << "a disabled Next cannot be pressed";

    // Accepting enables Next and the settings before they are shown; taking
    // it back disables them again.
    for (bool accepted : {true, false, true}) {
        SCOPED_TRACE(accepted ? "accepted" : "taken back");
        ASSERT_TRUE(vqtest::ClickControl(licenceBox));
        ASSERT_TRUE(vqtest::WaitUntil([&] { return vqtest::IsChecked(licenceBox) == accepted; }, 5000));
        ASSERT_TRUE(vqtest::WaitUntil([&] { return Enabled(next) == accepted; }, 5000));
        for (HWND control : {group, edit, browse, desktop, run}) EXPECT_EQ(Enabled(control), accepted);
        EXPECT_TRUE(Visible(licence));
        EXPECT_FALSE(Visible(group));
    }

    // Next: the settings page, with the taller title and no way back.
    ASSERT_TRUE(vqtest::ClickControl(next));
    ASSERT_TRUE(vqtest::WaitUntil([&] { return Visible(group); }, 5000));
    EXPECT_FALSE(Visible(licence));
    EXPECT_FALSE(Visible(preLicence));
    EXPECT_FALSE(Visible(licenceBox)) << "the licence box is out of reach under the settings";
    EXPECT_EQ(Height(title), 58);
    for (HWND control : {edit, browse, desktop, run, next, cancel}) {
        EXPECT_TRUE(Visible(control));
        EXPECT_TRUE(Enabled(control));
    }
    EXPECT_EQ(vqtest::FindControl(wizard, "Назад"), nullptr);
    ASSERT_TRUE(vqtest::ClickControl(cancel));
    auto answer = w.Answer();
    EXPECT_EQ(answer["InstallConfirmed"], "0");
    EXPECT_EQ(answer["CreateDesktopIcon"], "1");
    EXPECT_EQ(answer["RunAfterInstall"], "1");
    EXPECT_EQ(answer["InstallDir"], kDefaultFolder);
}

// ---- The ways out ----

enum class Page { Licence, Settings };
enum class Way { Cancel, CloseBox, Escape, EnterOnCheckBox };

struct WayOut {
    const char* what;
    Page page;
    Way way;
    bool uncheckOptions;  // on the settings page, before leaving
};

const WayOut kWaysOut[] = {
    {"Cancel on the licence page", Page::Licence, Way::Cancel, false},
    {"close box on the licence page", Page::Licence, Way::CloseBox, false},
    {"Esc on the licence page", Page::Licence, Way::Escape, false},
    {"Enter on the licence box", Page::Licence, Way::EnterOnCheckBox, false},
    {"Cancel on the settings page", Page::Settings, Way::Cancel, true},
    {"close box on the settings page", Page::Settings, Way::CloseBox, true},
    {"Esc on the settings page", Page::Settings, Way::Escape, false},
    {"Enter on the desktop box", Page::Settings, Way::EnterOnCheckBox, true},
};

TEST(WizardWaysOut, NoneButNextConfirms) {
    for (const WayOut& c : kWaysOut) {
        SCOPED_TRACE(c.what);
        WizardRun w;
        ASSERT_TRUE(w.Wizard());
        if (c.page == Page::Settings) {
            w.Run().AcceptLicence();
            if (c.uncheckOptions) {
                w.Run().SetChecked(kDesktopBoxLabel, false);
                w.Run().SetChecked(kRunBoxLabel, false);
            }
        }
        switch (c.way) {
            case Way::Cancel:
                ASSERT_TRUE(w.Run().Click(kCancelLabel));
                break;
            case Way::CloseBox:
                ASSERT_TRUE(PostMessageA(w.Wizard(), WM_SYSCOMMAND, SC_CLOSE, 0));
                break;
            case Way::Escape: {
                // To the focused control, or to the wizard when none takes the focus.
                HWND focused = nullptr;
                vqtest::WaitUntil([&] { return (focused = w.Focused()) != nullptr; }, 2000);
                ASSERT_TRUE(vqtest::PressKey(focused ? focused : w.Wizard(), VK_ESCAPE));
                break;
            }
            case Way::EnterOnCheckBox: {
                // Tab goes round the controls of the page to the box.
                HWND box = w.Find(c.page == Page::Licence ? kLicenceBoxLabel : kDesktopBoxLabel);
                for (int presses = 0; presses < 10 && w.Focused() != box; ++presses) {
                    HWND from = nullptr;
                    ASSERT_TRUE(vqtest::WaitUntil([&] { return (from = w.Focused()) != nullptr; }, 5000));
                    ASSERT_TRUE(vqtest::PressKey(from, VK_TAB));
                    ASSERT_TRUE(vqtest::WaitUntil([&] { return w.Focused() != from; }, 5000)) << "Tab moves on";
                }
                ASSERT_EQ(w.Focused(), box) << "Tab reaches the box";
                ASSERT_TRUE(vqtest::PressKey(box, VK_RETURN));
                break;
            }
        }
        auto answer = w.Answer();
        EXPECT_EQ(answer["InstallConfirmed"], "0");
        EXPECT_EQ(answer["CreateDesktopIcon"], c.uncheckOptions ? "0" : "1");
        EXPECT_EQ(answer["RunAfterInstall"], c.uncheckOptions ? "0" : "1");
    }
}

TEST(WizardWaysOut, NextWithAFolderConfirmsWithTheChosenOptions) {
    const std::string root = Temp() + "vq-wizard-next\\";
    e2e::RemoveTree(root);
    struct Options {
        bool desktop, run;
    };
    for (const Options o : {Options{false, true}, Options{true, false}}) {
        WizardRun w;
        ASSERT_TRUE(w.Wizard());
        w.Run().AcceptLicence();
        w.Run().Confirm(root + "Quonel\\", o.desktop, o.run);
        auto answer = w.Answer();
        EXPECT_EQ(answer["InstallConfirmed"], "1");
        EXPECT_EQ(answer["CreateDesktopIcon"], o.desktop ? "1" : "0");
        EXPECT_EQ(answer["RunAfterInstall"], o.run ? "1" : "0");
        EXPECT_EQ(answer["InstallDir"], root + "Quonel\\");
    }
    e2e::RemoveTree(root);
}

// ---- The folder rule and the folder's creation ----

enum class Outcome { Refused, CannotCreate };

struct RefusedFolder {
    std::string typed;
    Outcome outcome;
};

TEST(WizardFolder, RefusedFoldersKeepThePageAndAFolderThatPassesIsMadeWithItsParents) {
    const std::string root = Temp() + "vq-wizard-folders\\";
    e2e::RemoveTree(root);
    const RefusedFolder refused[] = {
        {root + "Games\\", Outcome::Refused},
        {"C:\\Program Files\\Games\\", Outcome::Refused},
        {root + "Quone\\l", Outcome::Refused},
        {root + "Quon el", Outcome::Refused},
        {root + "Quonel|Games\\", Outcome::CannotCreate},  // characters Windows forbids
        {root + "Sub\\Quonel?\\", Outcome::CannotCreate},
        {"Quonel\\relative", Outcome::CannotCreate},  // names no one folder
        {"C:Quonel", Outcome::CannotCreate},
    };
    WizardRun w;
    ASSERT_TRUE(w.Wizard());
    w.Run().AcceptLicence();
    HWND edit = w.Run().PathEdit();
    for (const RefusedFolder& f : refused) {
        SCOPED_TRACE(f.typed);
        ASSERT_TRUE(vqtest::SetControlText(edit, f.typed));
        ASSERT_TRUE(w.Run().Click(kNextLabel));
        ExpectWarning(w.Run().Process().Id(), f.outcome == Outcome::Refused ? kRule + "!" : kCannotCreate);
        EXPECT_TRUE(Visible(edit)) << "the page stays";
        EXPECT_EQ(vqtest::WindowText(edit), f.typed) << "the edit keeps the text";
    }
    EXPECT_FALSE(e2e::FolderExists("Quonel")) << "no relative folder was made";

    // Deep, without a final "\", letters in any case: made with every parent,
    // stored with one "\".
    const std::string deep = root + "deep\\QUONEL\\a\\b";
    ASSERT_TRUE(vqtest::SetControlText(edit, deep));
    ASSERT_TRUE(w.Run().Click(kNextLabel));
    auto answer = w.Answer();
    EXPECT_EQ(answer["InstallConfirmed"], "1");
    EXPECT_EQ(answer["InstallDir"], deep + "\\");
    EXPECT_TRUE(e2e::FolderExists(deep));
    e2e::RemoveTree(root);
}

TEST(WizardFolder, AnExistingFolderPassesWhereverTheWordStands) {
    const std::string root = Temp() + "vq-wizard-existing\\";
    e2e::RemoveTree(root);
    for (const std::string name : {"MyQuonelGames\\", "qUoNeL"}) {
        SCOPED_TRACE(name);
        CreateDirectoryA(root.c_str(), nullptr);
        ASSERT_TRUE(CreateDirectoryA((root + name).c_str(), nullptr));
        WizardRun w;
        ASSERT_TRUE(w.Wizard());
        w.Run().AcceptLicence();
        w.Run().Confirm(root + name, true, true);
        auto answer = w.Answer();
        EXPECT_EQ(answer["InstallConfirmed"], "1");
        std::string stored = root + name;
        if (stored.back() != '\\') stored += '\\';
        EXPECT_EQ(answer["InstallDir"], stored);
        e2e::RemoveTree(root);
    }
}

// A folder on the way that others can change (here one made below a second
// drive's root: Authenticated Users may delete it), planted by the test
// build: the question names it and the install folder; No keeps the page and
// makes nothing, Yes goes on.
TEST(WizardFolder, AFolderOthersCanChangeIsGoneOnIntoOnlyKnowingly) {
    const std::string open = Temp() + "vq-wizard-open";
    e2e::RemoveTree(open + "\\");
    ASSERT_TRUE(CreateDirectoryA(open.c_str(), nullptr));
    const std::string planted = open + ">O:BAG:SYD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIIOID;SDGXGWGR;;;AU)"
                                       "(A;ID;0x1301bf;;;AU)(A;OICIID;0x1200a9;;;BU)";
    SetEnvironmentVariableA("VQ_PLANTED_SDDL", planted.c_str());  // the started test build inherits it
    {
        WizardRun w;
        ASSERT_TRUE(w.Wizard());
        w.Run().AcceptLicence();
        HWND edit = w.Run().PathEdit();
        const std::string target = open + "\\Quonel";
        ASSERT_TRUE(vqtest::SetControlText(edit, target));
        for (const bool goOn : {false, true}) {
            SCOPED_TRACE(goOn ? "Yes" : "No");
            ASSERT_TRUE(w.Run().Click(kNextLabel));
            auto box = vqtest::WaitForMessageBox(w.Run().Process().Id(), 15000);
            ASSERT_TRUE(box) << "no question";
            EXPECT_TRUE(e2e::IsFolderStandingQuestion(*box)) << box->text;
            EXPECT_EQ(box->caption, "Quonel");
            EXPECT_NE(box->text.find(open + (e2e::RussianRun() ? " на пути к папке " : " on the way to ") + target),
                      std::string::npos)
                << box->text;
            ASSERT_EQ(box->buttons.size(), 2u);
            vqtest::AnswerMessageBox(*box, box->buttons[goOn ? 0 : 1]);
            ASSERT_TRUE(vqtest::WaitUntil([&] { return !IsWindow(box->handle); }, 5000));
            if (!goOn) {
                EXPECT_TRUE(vqtest::NoMessageBoxWithin(w.Run().Process().Id(), 500));
                EXPECT_TRUE(Visible(edit)) << "the page stays";
                EXPECT_FALSE(e2e::FolderExists(target)) << "nothing is made";
            }
        }
        auto answer = w.Answer();
        EXPECT_EQ(answer["InstallConfirmed"], "1");
        EXPECT_EQ(answer["InstallDir"], target + "\\");
    }
    SetEnvironmentVariableA("VQ_PLANTED_SDDL", nullptr);
    e2e::RemoveTree(open + "\\");
}

// ---- The folder picker ----

HWND WaitForPicker(DWORD processId) { return vqtest::WaitForWindow(processId, "#32770", 15000); }

HWND PickerTree(HWND picker) {
    for (HWND child : vqtest::ChildWindows(picker)) {
        if (vqtest::ClassName(child) == "SysTreeView32") return child;
    }
    return nullptr;
}

TEST(WizardPicker, CancelKeepsTheEditsText) {
    const bool existedBefore = e2e::FolderExists(kDefaultFolder);
    WizardRun w;
    ASSERT_TRUE(w.Wizard());
    w.Run().AcceptLicence();
    HWND edit = w.Run().PathEdit();
    ASSERT_TRUE(w.Run().Click(e2e::BrowseLabel()));
    HWND picker = WaitForPicker(w.Run().Process().Id());
    ASSERT_TRUE(picker) << "the picker opens";
    EXPECT_FALSE(Visible(w.Wizard())) << "the wizard is hidden meanwhile";
    // Centred over where the wizard stands, not in a corner of the screen.
    RECT wizardBox, pickerBox;
    GetWindowRect(w.Wizard(), &wizardBox);
    ASSERT_TRUE(vqtest::WaitUntil(
        [&] {
            GetWindowRect(picker, &pickerBox);
            return std::abs((pickerBox.left + pickerBox.right) - (wizardBox.left + wizardBox.right)) <= 2 &&
                   std::abs((pickerBox.top + pickerBox.bottom) - (wizardBox.top + wizardBox.bottom)) <= 2;
        },
        5000))
        << "picker at " << pickerBox.left << "," << pickerBox.top;
    EXPECT_EQ(ShownText(GetDlgItem(picker, IDCANCEL)).empty(), false);
    ASSERT_TRUE(vqtest::ClickControl(GetDlgItem(picker, IDCANCEL)));
    ASSERT_TRUE(vqtest::WaitUntil([&] { return Visible(w.Wizard()); }, 10000)) << "the wizard shows again";
    EXPECT_EQ(ShownText(edit), kDefaultFolder);
    // The proposed folder did not exist, so the picker started from nothing;
    // Next takes the edit's text all the same.
    ASSERT_TRUE(w.Run().Click(kNextLabel));
    auto answer = w.Answer();
    EXPECT_EQ(answer["InstallConfirmed"], "1");
    EXPECT_EQ(answer["InstallDir"], kDefaultFolder);
    if (!existedBefore) e2e::RemoveTree(kDefaultFolder);
}

// The picker walks down to the start folder item by item; the selection has
// arrived when it stays put. Then its only subfolder is chosen.
void ChooseOnlySubfolder(HWND picker) {
    HWND tree = nullptr;
    HTREEITEM selected = nullptr;
    int steady = 0;
    ASSERT_TRUE(vqtest::WaitUntil(
        [&] {
            tree = PickerTree(picker);
            HTREEITEM now = tree ? TreeView_GetSelection(tree) : nullptr;
            steady = (now && now == selected) ? steady + 1 : 0;
            selected = now;
            return steady >= 10;
        },
        15000, 100))
        << "the start folder is selected";
    TreeView_Expand(tree, selected, TVE_EXPAND);
    HTREEITEM child = nullptr;
    ASSERT_TRUE(vqtest::WaitUntil([&] { return (child = TreeView_GetChild(tree, selected)) != nullptr; }, 5000))
        << "the start folder shows its subfolder";
    TreeView_SelectItem(tree, child);
    ASSERT_TRUE(vqtest::WaitUntil([&] { return TreeView_GetSelection(tree) == child; }, 5000));
}

// On the settings page: `start` refused by the folder rule, so that the
// picker starts there, and its only subfolder chosen in the picker.
void PickOnlySubfolder(WizardRun& w, const std::string& start) {
    w.Run().AcceptLicence();
    ASSERT_TRUE(vqtest::SetControlText(w.Run().PathEdit(), start));
    ASSERT_TRUE(w.Run().Click(kNextLabel));
    ExpectWarning(w.Run().Process().Id(), kRule + "!");
    ASSERT_TRUE(w.Run().Click(e2e::BrowseLabel()));
    HWND picker = WaitForPicker(w.Run().Process().Id());
    ASSERT_TRUE(picker);
    ChooseOnlySubfolder(picker);
    ASSERT_TRUE(vqtest::ClickControl(GetDlgItem(picker, IDOK)));
    ASSERT_TRUE(vqtest::WaitUntil([&] { return Visible(w.Wizard()); }, 10000)) << "the wizard shows again";
}

TEST(WizardPicker, ChosenFolderGoesIntoTheEditWithoutAFinalBackslash) {
    // The picker starts at the refused folder of the last Next; the test
    // chooses its only subfolder.
    const std::string start = "C:\\vq-wizard-pick";
    e2e::RemoveTree(start);
    ASSERT_TRUE(CreateDirectoryA(start.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((start + "\\Quonel").c_str(), nullptr));
    WizardRun w;
    ASSERT_TRUE(w.Wizard());
    HWND edit = w.Run().PathEdit();
    PickOnlySubfolder(w, start);
    EXPECT_EQ(ShownText(edit), start + "\\Quonel");
    ASSERT_TRUE(w.Run().Click(kNextLabel));
    auto answer = w.Answer();
    EXPECT_EQ(answer["InstallConfirmed"], "1");
    EXPECT_EQ(answer["InstallDir"], start + "\\Quonel\\");
    e2e::RemoveTree(start);
}

TEST(WizardPicker, FolderOutsideTheCodePageComesAsItsShortForm) {
    // The start folder's only subfolder is named in Greek letters, outside
    // code pages 1251 and 1252 alike; the product's folder goes below it.
    const std::string start = "C:\\vq-wizard-pick-greek";
    e2e::RemoveTree(start);
    ASSERT_TRUE(CreateDirectoryA(start.c_str(), nullptr));
    const std::wstring chosen = vqtest::WideFromUtf8(start + "\\Παιχνίδια");
    ASSERT_TRUE(CreateDirectoryW(chosen.c_str(), nullptr));
    wchar_t shortForm[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(chosen.c_str(), shortForm, MAX_PATH), 0u);
    const std::string expected = vqtest::Utf8FromWide(shortForm);

    WizardRun w;
    ASSERT_TRUE(w.Wizard());
    HWND edit = w.Run().PathEdit();
    PickOnlySubfolder(w, start);
    EXPECT_EQ(vqtest::WindowText(edit), expected) << "not \"?\" in place of the letters";
    ASSERT_TRUE(vqtest::SetControlText(edit, vqtest::WindowText(edit) + "\\Quonel"));
    ASSERT_TRUE(w.Run().Click(kNextLabel));
    auto answer = w.Answer();
    EXPECT_EQ(answer["InstallConfirmed"], "1");
    EXPECT_EQ(answer["InstallDir"], expected + "\\Quonel\\");
    EXPECT_TRUE(e2e::FolderExists(expected + "\\Quonel")) << "made below the chosen folder";
    RemoveDirectoryW((chosen + L"\\Quonel").c_str());
    RemoveDirectoryW(chosen.c_str());
    e2e::RemoveTree(start);
}

TEST(WizardFolder, SlashesAreTakenAsBackslashes) {
    const std::string root = Temp() + "vq-wizard-slashes\\";
    e2e::RemoveTree(root);
    std::string typed = root + "Quonel\\Games";
    std::replace(typed.begin(), typed.end(), '\\', '/');
    WizardRun w;
    ASSERT_TRUE(w.Wizard());
    w.Run().AcceptLicence();
    w.Run().Confirm(typed, false, false);
    auto answer = w.Answer();
    EXPECT_EQ(answer["InstallConfirmed"], "1") << typed;
    EXPECT_EQ(answer["InstallDir"], root + "Quonel\\Games\\") << "used and stored with backslashes";
    EXPECT_TRUE(e2e::FolderExists(root + "Quonel\\Games"));
    e2e::RemoveTree(root);
}

}  // namespace

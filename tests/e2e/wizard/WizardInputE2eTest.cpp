// The wizard handled as people handle it: real key presses and mouse clicks
// sent through the X server (xdotool, a program of the build machine that
// Wine starts), not window messages. A keyboard-only installation, clicks and
// keys that run on past a page, the focus after a warning, folders that the
// wizard must refuse before anything is made, and what a screen reader reads
// (Microsoft Active Accessibility, as Wine answers it).
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "Walkthrough.h"

using e2e::RussianRun;

namespace {

const std::string kDefaultFolder = "C:\\Program Files\\VQuonel\\";
const std::string kCannotCreate = "Папку с таким именем создать невозможно!";

// ---- Real input ----

// Runs xdotool with `arguments` on the display the installer draws on and
// returns when it has ended. Wine starts a program of the build machine but
// does not signal its end to a Windows program, so a shell around it leaves a
// file when it is done.
void XDo(const std::string& arguments) {
    static int runs = 0;
    const std::string done = "/tmp/vq-xdo-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++runs) + ".done";
    std::string seen = "Z:" + done;
    for (char& c : seen) {
        if (c == '/') c = '\\';
    }
    vqtest::Process shell;
    ASSERT_TRUE(shell.Start("Z:\\bin\\sh -c \"xdotool " + arguments + "; touch " + done + "\"")) << arguments;
    ASSERT_TRUE(vqtest::WaitUntil([&] { return e2e::FileExists(seen); }, 20000)) << "xdotool " << arguments;
    DeleteFileA(seen.c_str());
}

void Keys(const std::string& keys) { XDo("key --delay 80 " + keys); }

POINT Centre(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// `clicks` clicks of the left button, `delayMs` apart, at the control's centre.
void ClickAt(HWND control, int clicks = 1, int delayMs = 120) {
    const POINT at = Centre(control);
    // No --sync: xdotool then waits for the pointer to move, for ever when
    // it is at that place already (the click before it was there too).
    XDo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click --repeat " +
        std::to_string(clicks) + " --delay " + std::to_string(delayMs) + " 1");
}

// The wizard in front, as after a click on it: key presses go to the window
// that has the X focus.
void ToFront(HWND wizard) {
    SetForegroundWindow(wizard);
    vqtest::WaitUntil([&] { return GetForegroundWindow() == wizard; }, 3000);
}

HWND Focused(HWND wizard) { return vqtest::FocusedWindow(wizard); }

// A person's pause after a page has appeared: input from before the page was
// drawn presses nothing on it, by design, and the page shows a moment before
// it is drawn.
void LookAtThePage() { Sleep(500); }

bool WaitForFocus(HWND wizard, HWND control) {
    return vqtest::WaitUntil([&] { return Focused(wizard) == control; }, 5000);
}

// ---- The installer under test ----

// A copy of the wizard's test build in a folder of its own and its answer
// (see WizardE2eTest.cpp), or the product itself.
class WizardRun {
public:
    explicit WizardRun(bool wizardOnly) {
        folder_ = e2e::FreshTempFolder("vq-wizard-input");
        std::string exe = e2e::EnvPath("VQ_INSTALLER");
        if (wizardOnly) {
            exe = folder_ + "VQSetupWizard.exe";
            EXPECT_TRUE(CopyFileA(e2e::EnvPath("VQ_WIZARD_INSTALLER").c_str(), exe.c_str(), FALSE));
        }
        run_ = std::make_unique<e2e::InstallerRun>(exe);
    }
    ~WizardRun() {
        run_.reset();
        e2e::RemoveTree(folder_);
    }
    e2e::InstallerRun& Installer() { return *run_; }
    HWND Wizard() { return run_->Wizard(); }
    HWND Find(const std::string& label) { return run_->Control(label); }
    HWND Group() { return Find("Настройки установки"); }
    bool SettingsShown() { return IsWindowVisible(Group()) != FALSE; }
    std::map<std::string, std::string> Answer() {
        EXPECT_EQ(run_->WaitForEnd(15000), std::optional<DWORD>(0));
        const std::map<std::string, std::string> values = e2e::ReadWizardResult(folder_ + "wizard-result.txt");
        return values;
    }

private:
    std::string folder_;
    std::unique_ptr<e2e::InstallerRun> run_;
};

// The licence accepted and the focus moved to Next, by keys alone: Tab from
// the licence text to the licence box, Space, Tab past Cancel to Next.
void KeysToNextOnLicencePage(WizardRun& r) {
    HWND wizard = r.Wizard();
    ToFront(wizard);
    ASSERT_TRUE(vqtest::WaitUntil([&] { return Focused(wizard) != nullptr; }, 5000)) << "the focus is in the licence";
    Keys("Tab space");
    ASSERT_TRUE(vqtest::WaitUntil([&] { return r.Installer().Checked(e2e::kLicenceBoxLabel); }, 5000));
    Keys("Tab Tab");
    ASSERT_TRUE(WaitForFocus(wizard, r.Find(e2e::kNextLabel))) << "Tab reaches Next";
}

// ---- The table ----

enum class Input {
    KeyboardInstallation,  // the product, by keys alone, to its closing message
    TripleClickOnNext,     // three quick clicks on the licence page's Next
    HeldEnterOnNext,       // Enter held down on the licence page's Next
    FocusAfterWarning,     // a refused folder, the warning answered with Enter
    RefusedFolder,         // `typed` refused with `message`, nothing made
    AcceptedFolder,        // `typed` taken as `stored`
};

struct Case {
    const char* what;
    Input input;
    std::string typed = "";
    std::function<std::string()> message = nullptr;  // the warning's text in this run
    std::string stored = "";
    std::string madeOnTheWay = "";  // must not exist afterwards
};

// The names in `folder` (without "." and "..").
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return names;
}

std::string LongFolder(size_t length) {
    std::string folder = "C:\\vq-long-quonel\\";
    folder += std::string(length - folder.size(), 'a');
    return folder;
}

std::function<std::string()> TooLong(const std::string& folder, int written) {
    return [=] {
        const std::string limit = "259", over = std::to_string(written - 259);
        const std::string shown = folder + "\\";
        return RussianRun() ? "Путь к папке " + shown + " слишком длинный: установка записала бы в неё пути длиной " +
                                  std::to_string(written) + " символов, а Windows допускает не более " + limit +
                                  ".\r\nВыберите папку, путь к которой короче хотя бы на " + over + " символов."
                            : "The path of the folder " + shown +
                                  " is too long: the installation would write paths of " + std::to_string(written) +
                                  " characters into it, and Windows takes at most " + limit +
                                  ".\r\nPlease choose a folder whose path is at least " + over +
                                  " characters shorter.";
    };
}

std::function<std::string()> CannotCreate() {
    return [] { return kCannotCreate; };
}

// The longest file the installation writes is the uninstaller's temporary
// copy, "~uninstall.exe": 14 characters behind the folder's final "\".
const Case kCases[] = {
    {"keyboard-only installation", Input::KeyboardInstallation},
    {"triple click on Next", Input::TripleClickOnNext},
    {"Enter held down on Next", Input::HeldEnterOnNext},
    {"focus after a warning", Input::FocusAfterWarning, "Quonel", CannotCreate()},
    {"247 characters", Input::RefusedFolder, LongFolder(247), TooLong(LongFolder(247), 247 + 1 + 14),
     "", "C:\\vq-long-quonel"},
    {"263 characters", Input::RefusedFolder, LongFolder(263), TooLong(LongFolder(263), 263 + 1 + 14),
     "", "C:\\vq-long-quonel"},
    {"a file where the folder would be", Input::RefusedFolder, "C:\\quonel.txt", CannotCreate(), "", ""},
    {"a file on the way", Input::RefusedFolder, "C:\\vq-quonel-file\\x.txt\\sub", CannotCreate(), "",
     "C:\\vq-quonel-file\\x.txt\\sub"},
    {"trailing blanks", Input::AcceptedFolder, "C:\\vq-input\\Quonel   ", nullptr, "C:\\vq-input\\Quonel\\"},
    {"trailing dots and steps", Input::AcceptedFolder, "C:/vq-input/./Games/../Quonel.. ", nullptr,
     "C:\\vq-input\\Quonel\\"},
};

// The warning box: its text, answered with Enter as a keyboard user does.
void ExpectWarningAnsweredWithEnter(WizardRun& r, const std::string& text) {
    auto box = vqtest::WaitForMessageBox(r.Installer().Process().Id(), 15000);
    ASSERT_TRUE(box) << "no warning";
    EXPECT_EQ(box->text, text);
    SetForegroundWindow(box->handle);
    Keys("Return");
    ASSERT_TRUE(vqtest::WaitUntil([&] { return !IsWindow(box->handle); }, 5000)) << "Enter closes the warning";
}

void KeyboardInstallation() {
    e2e::RemoveInstallation(kDefaultFolder);
    WizardRun r(false);
    auto& run = r.Installer();
    if (!RussianRun()) {
        // The language question, answered Yes (its default button) with Enter.
        auto question = vqtest::WaitForMessageBox(run.Process().Id(), 20000);
        ASSERT_TRUE(question) << "the language question";
        SetForegroundWindow(question->handle);
        Keys("Return");
    }
    HWND wizard = e2e::FindWizard(run.Process().Id(), 20000);
    ASSERT_TRUE(wizard);
    ToFront(wizard);
    ASSERT_TRUE(vqtest::WaitUntil([&] { return Focused(wizard) != nullptr; }, 5000));
    Keys("Tab space Tab Tab");
    HWND next = vqtest::FindControl(wizard, e2e::kNextLabel);
    ASSERT_TRUE(WaitForFocus(wizard, next));
    Keys("Return");
    HWND group = vqtest::FindControl(wizard, "Настройки установки");
    ASSERT_TRUE(vqtest::WaitUntil([&] { return IsWindowVisible(group) != FALSE; }, 5000)) << "the settings page";
    LookAtThePage();
    // Both options off with Space, then round to Next and Enter.
    Keys("Tab space Tab space");
    HWND run2 = vqtest::FindControl(wizard, e2e::kRunBoxLabel);
    ASSERT_TRUE(vqtest::WaitUntil([&] { return !vqtest::IsChecked(run2); }, 5000));
    ASSERT_FALSE(vqtest::IsChecked(vqtest::FindControl(wizard, e2e::kDesktopBoxLabel)));
    Keys("Tab Tab Tab Tab");
    ASSERT_TRUE(WaitForFocus(wizard, next)) << "Tab goes round the settings to Next";
    Keys("Return");
    // Under Wine every folder reads as one others can change, so the installer
    // asks whether to go on; its default is No: Shift+Tab to Yes, then Enter.
    auto closing = run.WaitForClosingMessage();
    if (closing && e2e::IsFolderStandingQuestion(*closing)) {
        const HWND question = closing->handle;
        SetForegroundWindow(question);
        Keys("shift+Tab Return");
        ASSERT_TRUE(vqtest::WaitUntil([&] { return !IsWindow(question); }, 5000)) << "the folder question answered";
        closing = run.WaitForClosingMessage();
    }
    ASSERT_TRUE(closing) << "no closing message";
    EXPECT_EQ(closing->text, e2e::ClosingMessage(false));
    SetForegroundWindow(closing->handle);
    Keys("Return");
    EXPECT_EQ(run.WaitForEnd(), std::optional<DWORD>(0));
    for (const char* file : {"VQuonel.exe", "uninstall.exe", "vqy.pak", "riched32.dll"}) {
        EXPECT_TRUE(e2e::FileExists(kDefaultFolder + file)) << file;
    }
    e2e::RemoveInstallation(kDefaultFolder);
}

// After the page change by the first click or key, what follows of the same
// gesture presses nothing; the settings page stays, nothing is confirmed. A
// deliberate click afterwards still confirms at once.
void RunOnPastThePage(Input input) {
    WizardRun r(true);
    ASSERT_TRUE(r.Installer().OpenWizard());
    KeysToNextOnLicencePage(r);
    HWND next = r.Find(e2e::kNextLabel);
    if (input == Input::TripleClickOnNext) {
        ClickAt(next, 3, 120);
    } else {
        // Held down: the key repeats (further presses without a release) before it is let go.
        XDo("keydown Return sleep 0.6 keydown Return sleep 0.1 keydown Return sleep 0.1 keydown Return sleep 0.1 "
            "keyup Return");
    }
    ASSERT_TRUE(vqtest::WaitUntil([&] { return r.SettingsShown(); }, 5000)) << "the settings page";
    Sleep(1500);
    EXPECT_TRUE(r.Installer().Process().Running()) << "the wizard did not close";
    EXPECT_TRUE(r.SettingsShown()) << "the settings page stays";
    ClickAt(next);
    auto answer = r.Answer();
    EXPECT_EQ(answer["InstallConfirmed"], "1") << "a deliberate click confirms";
    EXPECT_EQ(answer["InstallDir"], kDefaultFolder);
    e2e::RemoveTree(kDefaultFolder);
}

// The typed folder refused with its warning; the focus comes back to Next,
// the wizard is active, and Tab moves on.
void Refused(const Case& c, bool checkFocus) {
    WizardRun r(true);
    ASSERT_TRUE(r.Installer().OpenWizard());
    r.Installer().AcceptLicence();
    LookAtThePage();
    HWND wizard = r.Wizard();
    HWND next = r.Find(e2e::kNextLabel);
    ASSERT_TRUE(vqtest::SetControlText(r.Installer().PathEdit(), c.typed));
    ToFront(wizard);
    ClickAt(next);
    ExpectWarningAnsweredWithEnter(r, c.message());
    EXPECT_TRUE(vqtest::WaitUntil([&] { return GetForegroundWindow() == wizard; }, 5000)) << "the wizard is active";
    EXPECT_TRUE(WaitForFocus(wizard, next)) << "the focus is back on Next";
    if (checkFocus) {
        Keys("Tab");
        EXPECT_TRUE(vqtest::WaitUntil([&] { return Focused(wizard) != next && Focused(wizard) != nullptr; }, 5000))
            << "Tab moves on";
    }
    EXPECT_TRUE(r.SettingsShown()) << "the page stays";
    if (!c.madeOnTheWay.empty()) {
        EXPECT_FALSE(e2e::FolderExists(c.madeOnTheWay)) << "nothing was made";
    }
    ClickAt(r.Find(e2e::kCancelLabel));
    EXPECT_EQ(r.Answer()["InstallConfirmed"], "0");
}

void Accepted(const Case& c) {
    WizardRun r(true);
    ASSERT_TRUE(r.Installer().OpenWizard());
    r.Installer().AcceptLicence();
    LookAtThePage();
    ASSERT_TRUE(vqtest::SetControlText(r.Installer().PathEdit(), c.typed));
    ToFront(r.Wizard());
    ClickAt(r.Find(e2e::kNextLabel));
    auto answer = r.Answer();
    EXPECT_EQ(answer["InstallConfirmed"], "1");
    EXPECT_EQ(answer["InstallDir"], c.stored) << "stored as the system reads it";
    EXPECT_TRUE(e2e::FolderExists(c.stored));
    EXPECT_EQ(Entries("C:\\vq-input"), std::vector<std::string>{"Quonel"}) << "no folder of the typed spelling";
}

class WizardInput : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    void Clean() {
        e2e::RemoveTree("C:\\vq-long-quonel");
        e2e::RemoveTree("C:\\vq-quonel-file");
        e2e::RemoveTree("C:\\vq-input");
        DeleteFileA("C:\\quonel.txt");
    }
};

TEST_F(WizardInput, RealKeysAndClicks) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Clean();
        e2e::WriteFileBytes("C:\\quonel.txt", {'x'});
        CreateDirectoryA("C:\\vq-quonel-file", nullptr);
        e2e::WriteFileBytes("C:\\vq-quonel-file\\x.txt", {'x'});
        switch (c.input) {
            case Input::KeyboardInstallation:
                KeyboardInstallation();
                break;
            case Input::TripleClickOnNext:
            case Input::HeldEnterOnNext:
                RunOnPastThePage(c.input);
                break;
            case Input::FocusAfterWarning:
                Refused(c, true);
                break;
            case Input::RefusedFolder:
                Refused(c, false);
                break;
            case Input::AcceptedFolder:
                Accepted(c);
                break;
        }
        EXPECT_EQ(e2e::ReadFileBytes("C:\\quonel.txt"), std::vector<unsigned char>{'x'}) << "the file stays a file";
    }
}

// ---- What a screen reader reads ----

struct Accessible {
    HRESULT found = E_FAIL;
    HRESULT named = E_FAIL;
    std::string name;
};

Accessible ReadAccessible(HWND window) {
    Accessible result;
    IAccessible* object = nullptr;
    result.found = AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&object));
    if (FAILED(result.found) || !object) return result;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    result.named = object->get_accName(self, &name);
    if (name) {
        result.name = vqtest::Utf8FromWide(std::wstring(name, SysStringLen(name)));
        SysFreeString(name);
    }
    object->Release();
    return result;
}

TEST(WizardAccessibility, TheFolderEditTheBrowseButtonAndThePictureHaveNames) {
    CoInitialize(nullptr);
    WizardRun r(true);
    ASSERT_TRUE(r.Installer().OpenWizard());
    r.Installer().AcceptLicence();
    LookAtThePage();
    HWND wizard = r.Wizard();
    const std::string browseName = RussianRun() ? "Обзор…" : "Browse…";
    HWND browse = r.Find(browseName);
    ASSERT_TRUE(browse) << "the button holds the name a reader reads";
    EXPECT_EQ(ReadAccessible(browse).name, browseName);
    EXPECT_EQ(vqtest::WindowText(browse), browseName);

    HWND image = nullptr;
    for (HWND child : vqtest::ChildWindows(wizard)) {
        if (vqtest::ClassName(child) == "TImage") image = child;
    }
    ASSERT_TRUE(image);
    EXPECT_EQ(ReadAccessible(image).name, "Quonel");

    // The edit's label is the window right before it, where readers look for
    // it; where the system has the accessibility annotation, it is also the
    // edit's name outright. Wine's reader gives an edit no name either way.
    HWND edit = r.Installer().PathEdit();
    const std::string prompt = "Папка, в которую будет установлена программа:";
    HWND before = GetWindow(edit, GW_HWNDPREV);
    EXPECT_EQ(vqtest::WindowText(before), prompt) << "the label comes right before the edit";
    const Accessible editName = ReadAccessible(edit);
    ASSERT_TRUE(SUCCEEDED(editName.found));
    if (editName.named == S_OK) {
        EXPECT_EQ(editName.name, prompt);
    } else {
        std::printf("the edit's name, as this system reads it: none (%08lx)\n",
                    static_cast<unsigned long>(editName.named));
    }
    ClickAt(r.Find(e2e::kCancelLabel));
    EXPECT_EQ(r.Answer()["InstallConfirmed"], "0");
    CoUninitialize();
}

}  // namespace

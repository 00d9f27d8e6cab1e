#include "Walkthrough.h"

#include <gtest/gtest.h>

namespace e2e {

const char* const kLicenceBoxLabel = "подтверждаю, что соглашение прочитано полностью, все его положения приняты.";
const char* const kDesktopBoxLabel = "поместить ярлык для запуска программы на \"Рабочий стол\"";
const char* const kRunBoxLabel = "запустить программу по окончании её установки";
const char* const kNextLabel = "Далее";
const char* const kCancelLabel = "Отмена";
const char* const kPathRule =
    "Строка пути к папке с установленной программой обязательно должна содержать в себе слово \"Quonel\"";

std::string BrowseLabel() { return RussianRun() ? "Обзор…" : "Browse…"; }

std::string LicenceText() {
    return std::string(
               "Если Вы устанавливаете, копируете данное программное обеспечение или используете его каким-либо "
               "иным способом, тем самым Вы подтверждаете своё согласие принять обязательство по соблюдению данного "
               "лицензионного соглашения с конечным пользователем.\r\n"
               "Если Вы не согласны, то не устанавливайте, не копируйте и не используйте это программное "
               "обеспечение.\r\n"
               "Программа является бесплатной, распространяется свободно.\r\n"
               "Запрещается любая модификация программы, ведущая к невозможности её бесплатного использования.\r\n") +
           kPathRule + ".\r\n" +
           "Программа распространяется по принципу \"как есть\". При этом не предусматривается никаких "
           "гарантий, явных или подразумеваемых. Вы используете её на свой собственный риск. Ни автор, ни "
           "его уполномоченные агенты не несут ответственности за потери данных, повреждения, потери прибыли "
           "или любые другие виды потерь, связанные с использованием (правильным или неправильным) этой "
           "программы, а также её последующих обновлений.";
}

std::string LanguageQuestionText() {
    return "The Quonel is a Russian-language program.\r\n"
           "Can you read the following line?\r\n"
           "Это русскоязычная программа. Желаете продолжить установку?\r\n"
           "To ensure correct representation of Russian messages you may set Russian language for non-Unicode "
           "programs in Regional Options of the Control Panel.\r\n"
           "Would you like to continue installation of the program?";
}

std::string ClosingMessage(bool desktopShortcut) {
    std::string text = "На Ваш компьютер установлена программа \"Quonel\" 7700.";
    if (desktopShortcut) {
        text += "\r\n\r\nНа \"Рабочий стол\" помещён ярлык программы,\r\nкоторый Вы можете без вреда удалить или "
                "переместить.";
    }
    return text;
}

HWND FindWizard(DWORD processId, int timeoutMs) {
    HWND found = nullptr;
    vqtest::WaitUntil(
        [&] {
            for (const vqtest::WindowInfo& w : vqtest::TopLevelWindows(processId)) {
                if (w.className != "#32770" && w.className != "PlainWindow" && w.caption == "Quonel") {
                    found = w.handle;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

InstallerRun::InstallerRun(const std::string& installerPath) {
    EXPECT_TRUE(process_.Start("\"" + installerPath + "\"")) << installerPath;
}

InstallerRun::InstallerRun(const std::wstring& installerPath, const std::wstring& folder) {
    EXPECT_TRUE(process_.Start(L"\"" + installerPath + L"\"", folder)) << vqtest::Utf8FromWide(installerPath);
}

InstallerRun::~InstallerRun() { process_.Kill(); }

HWND InstallerRun::OpenWizard() {
    if (!RussianRun()) {
        auto box = vqtest::WaitForMessageBox(process_.Id(), 20000);
        if (!box) {
            ADD_FAILURE() << "no language question";
            return nullptr;
        }
        EXPECT_EQ(box->caption, "Russian is not basic language on your computer!");
        languageQuestion_ = box;
        vqtest::AnswerMessageBox(*box, "Да");
        vqtest::WaitUntil([&] { return !IsWindow(box->handle); }, 5000);
    }
    wizard_ = FindWizard(process_.Id(), 20000);
    EXPECT_NE(wizard_, nullptr) << "the wizard did not open";
    return wizard_;
}

HWND InstallerRun::Control(const std::string& label) const { return vqtest::FindControl(wizard_, label); }

HWND InstallerRun::PathEdit() const {
    for (HWND child : vqtest::ChildWindows(wizard_)) {
        if (vqtest::ClassName(child) == "Edit") return child;
    }
    return nullptr;
}

bool InstallerRun::Checked(const std::string& label) const {
    return SendMessageA(Control(label), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void InstallerRun::SetChecked(const std::string& label, bool checked) {
    if (Checked(label) == checked) return;
    ASSERT_TRUE(vqtest::ClickControl(Control(label))) << label;
    ASSERT_TRUE(vqtest::WaitUntil([&] { return Checked(label) == checked; }, 5000)) << label;
}

bool InstallerRun::Click(const std::string& label) { return vqtest::ClickControl(Control(label)); }

void InstallerRun::AcceptLicence() {
    SetChecked(kLicenceBoxLabel, true);
    ASSERT_TRUE(vqtest::WaitUntil([&] { return IsWindowEnabled(Control(kNextLabel)) != FALSE; }, 5000));
    ASSERT_TRUE(Click(kNextLabel));
    ASSERT_TRUE(vqtest::WaitUntil([&] { return IsWindowVisible(PathEdit()) != FALSE; }, 5000))
        << "the settings page did not show";
}

void InstallerRun::Confirm(const std::optional<std::string>& folder, bool desktop, bool run) {
    if (folder) {
        const std::wstring text = vqtest::WideFromUtf8(*folder);
        SendMessageW(PathEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SetChecked(kDesktopBoxLabel, desktop);
    SetChecked(kRunBoxLabel, run);
    ASSERT_TRUE(Click(kNextLabel));
    GoOnIntoOpenFolder();
}

bool IsFolderStandingQuestion(const vqtest::MessageBoxInfo& box) {
    return box.text.rfind("Users who are not administrators can rename", 0) == 0 ||
           box.text.rfind("Пользователи без прав администратора могут переименовать", 0) == 0;
}

void InstallerRun::GoOnIntoOpenFolder(const std::function<void()>& beforeAnswer) {
    std::optional<vqtest::MessageBoxInfo> box;
    vqtest::WaitUntil(
        [&] {
            if (!IsWindow(wizard_) || !IsWindowVisible(wizard_)) return true;
            box = vqtest::WaitForMessageBox(process_.Id(), 0);
            return box.has_value();
        },
        20000);
    if (!box || !IsFolderStandingQuestion(*box)) return;
    folderQuestion_ = box;
    ASSERT_FALSE(box->buttons.empty());
    if (beforeAnswer) beforeAnswer();
    vqtest::AnswerMessageBox(*box, box->buttons.front());  // Yes
    // Looked at every 2 ms: a caller that times what follows the answer (the
    // peer benchmark's first file) starts looking as soon as the box is gone.
    vqtest::WaitUntil([&] { return !IsWindow(box->handle); }, 5000, 2);
}

std::optional<vqtest::MessageBoxInfo> InstallerRun::WaitForClosingMessage(int timeoutMs) {
    return vqtest::WaitForMessageBox(process_.Id(), timeoutMs);
}

void InstallerRun::Close(const vqtest::MessageBoxInfo& box) {
    vqtest::AnswerMessageBox(box, box.buttons.empty() ? "OK" : box.buttons.front());
    vqtest::WaitUntil([&] { return !IsWindow(box.handle); }, 5000);
}

void InstallWithoutOptions(const std::string& installer, const std::string& folder) {
    InstallerRun run(installer);
    ASSERT_TRUE(run.OpenWizard());
    run.AcceptLicence();
    run.Confirm(folder, false, false);
    auto closing = run.WaitForClosingMessage();
    ASSERT_TRUE(closing) << "no closing message";
    EXPECT_EQ(closing->text, ClosingMessage(false));
    run.Close(*closing);
    EXPECT_EQ(run.WaitForEnd(), std::optional<DWORD>(0));
}

}  // namespace e2e

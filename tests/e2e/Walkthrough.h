// Walking through the installer as a person does: the language question, the
// licence page, the settings page, the progress window and the closing message.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "E2eSupport.h"

namespace e2e {

// Texts of the wizard and the closing message, as a person reads them.
extern const char* const kLicenceBoxLabel;
extern const char* const kDesktopBoxLabel;
extern const char* const kRunBoxLabel;
extern const char* const kNextLabel;
extern const char* const kCancelLabel;
extern const char* const kPathRule;
// The folder button's caption as it holds it, the name a screen reader reads
// ("..." is what it shows): in the run's language.
std::string BrowseLabel();
// The licence text as the rich edit holds it: six paragraphs, each but the
// last ended by CR LF.
std::string LicenceText();
// The text of the language question of an English locale.
std::string LanguageQuestionText();
std::string ClosingMessage(bool desktopShortcut);

// The installer's run, from its start to its end.
class InstallerRun {
public:
    explicit InstallerRun(const std::string& installerPath);
    // Started by its UTF-16 path in `folder` as its current folder.
    InstallerRun(const std::wstring& installerPath, const std::wstring& folder);
    ~InstallerRun();

    vqtest::Process& Process() { return process_; }
    // Answers the language question (English locale) and waits for the wizard.
    HWND OpenWizard();
    // The language question as OpenWizard read it before answering it.
    const std::optional<vqtest::MessageBoxInfo>& LanguageQuestion() const { return languageQuestion_; }
    HWND Wizard() const { return wizard_; }
    HWND Control(const std::string& label) const;
    HWND PathEdit() const;
    bool Checked(const std::string& label) const;
    void SetChecked(const std::string& label, bool checked);
    bool Click(const std::string& label);
    // Licence accepted and Next pressed: the settings page.
    void AcceptLicence();
    // On the settings page: the folder and options, then Next, and on into
    // a folder that others can change (GoOnIntoOpenFolder).
    void Confirm(const std::optional<std::string>& folder, bool desktop, bool run);
    // After Next on the settings page: the question about a folder on the way
    // that others can change, when it comes, answered Yes. Under Wine, which
    // keeps no descriptor, every folder reads as its user's own, so the
    // product asks on every installation. `beforeAnswer`, when given, runs
    // just before the Yes (a benchmark takes its time there).
    void GoOnIntoOpenFolder(const std::function<void()>& beforeAnswer = {});
    // That question, when it came.
    const std::optional<vqtest::MessageBoxInfo>& FolderQuestion() const { return folderQuestion_; }
    // The closing message: read, checked by the caller, answered with its button.
    std::optional<vqtest::MessageBoxInfo> WaitForClosingMessage(int timeoutMs = 60000);
    void Close(const vqtest::MessageBoxInfo& box);
    std::optional<DWORD> WaitForEnd(int timeoutMs = 30000) { return process_.Wait(timeoutMs); }

private:
    vqtest::Process process_;
    HWND wizard_ = nullptr;
    std::optional<vqtest::MessageBoxInfo> languageQuestion_;
    std::optional<vqtest::MessageBoxInfo> folderQuestion_;
};

// Whether `box` is the question about a folder on the way that others can change.
bool IsFolderStandingQuestion(const vqtest::MessageBoxInfo& box);

// The wizard is the installer's visible top-level window that is neither a
// message box nor the progress window.
HWND FindWizard(DWORD processId, int timeoutMs);

// A whole installation by `installer` into `folder` through the wizard, both
// options off, to its closing message and its end with exit code 0.
void InstallWithoutOptions(const std::string& installer, const std::string& folder);

}  // namespace e2e

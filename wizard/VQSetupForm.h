// The wizard: one form with two pages, the licence agreement that the user
// must accept and the installation settings (desktop shortcut, run after
// installation, target folder typed or chosen with the shell's folder picker).
// It leaves the user's answer in SetupContext: InstallConfirmed,
// CreateDesktopIcon, RunAfterInstall and InstallDir. All its texts are Russian.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "winlib/Form.h"

namespace VQSetupForm {

// The folder rule, shown to the user (without a final full stop).
extern const char* const PathRuleText;

// The wizard's form (not the progress window of the same name in namespace
// SetupForm). Its state lives in its controls and in SetupContext.
class TSetupForm : public winlib::Form {
public:
    // Creates the window with its controls and runs FormCreate; the form is
    // shown by Show. False when the window could not be made.
    bool Create();

    // Components, in the order of declaration.
    HWND TitleLabel = nullptr;
    HWND LicenceCheckBox = nullptr;
    HWND BottomPanel = nullptr;
    HWND AdvancedGroupBox = nullptr;
    HWND PathLabeledEdit = nullptr;
    HWND PathBitBtn = nullptr;
    HWND DesktopIconCheckBox = nullptr;
    HWND CancelBitBtn = nullptr;
    HWND NextBitBtn = nullptr;
    HWND PreLicenceLabel = nullptr;
    HWND BrandImage = nullptr;
    HWND RunCheckBox = nullptr;
    HWND LicenceRichEdit = nullptr;

    // Event handlers, in the order of declaration.
    void FormCreate();
    void LicenceCheckBoxClick();
    void DesktopIconCheckBoxClick();
    void RunCheckBoxClick();
    void PathBitBtnClick();
    void NextBitBtnClick();
    void CancelBitBtnClick();

protected:
    void Click(int id) override;

private:
    void FillLicenceText();
    // The checks of a folder that the folder rule let through, each with its
    // own warning, before anything is made: true when the installation may
    // go into it.
    bool FolderCanBeUsed(const std::string& folder, bool named);
};

// The folder rule: the product word "quonel" somewhere in the path, letters A
// to Z compared without regard to case.
bool FollowsPathRule(const std::string& installDir);

// The folder that the text typed into the folder edit names, spelt as the
// system will treat it (winlib::NormaliseFolderPath: "/" read as "\", "." and
// ".." resolved, trailing blanks and dots dropped), with one final "\". A
// text that names no folder that way is kept as typed, "/" read as "\", with
// one final "\", and `named` (when given) is false.
std::string FolderFromTypedText(const std::string& text, bool* named = nullptr);

// The file-system path of a shell item as ANSI text (its short form where the
// code page cannot write its name, see winlib::AnsiPath); False when it has
// none.
bool FolderOfItemList(LPCITEMIDLIST items, std::string& folder);

// The shell's folder picker with `prompt` (one of the program's own texts)
// above the tree, starting at
// `selectedFolder` (made empty first when it names no existing folder). True
// when the user chose a folder; it is then in `selectedFolder`, without a final
// "\" unless it is a drive root.
// The picker is centred over `centreOver` (a window, shown or hidden) when one
// is given.
bool BrowseForFolder(const std::string& prompt, std::string& selectedFolder, HWND centreOver = nullptr);
// The picker's callback: when the picker has opened, selects the start folder
// and centres the picker, as `lpData` (a BrowseStart) says.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM lpData);
// What BrowseForFolder hands its callback: the start folder (nullptr: none)
// and the window to centre the picker over (nullptr: where the system puts it).
struct BrowseStart {
    const wchar_t* folder;
    HWND centreOver;
};

}  // namespace VQSetupForm

namespace vq {

// Builds the wizard hidden: its window, controls and licence text, with no
// taskbar button. A failed build is remembered for RunWizard to report.
void BuildWizard();
// Destroys the wizard that was built, shown or hidden (nothing when none is).
void DropWizard();
// Shows the wizard that BuildWizard made (building it now when none was) as
// the application's main window and runs the message loop until it closes.
// Cancelled or closed, the wizard is destroyed; confirmed with Next, it is
// only hidden, and goes with DropWizard.
void RunWizard();

}  // namespace vq

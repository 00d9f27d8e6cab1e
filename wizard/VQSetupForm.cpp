#include "VQSetupForm.h"

#include <ole2.h>
#include <richedit.h>
#include <shlobj.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "driver/Commons.h"
#include "engine/FolderStanding.h"
#include "engine/SetupRim.h"
#include "product/Product.h"
#include "support/SetupForm.h"
#include "winlib/Folders.h"
#include "winlib/OwnedHandle.h"
#include "winlib/Owners.h"
#include "winlib/TextUtil.h"

namespace VQSetupForm {

const char* const PathRuleText =
    "Строка пути к папке с установленной программой обязательно должна содержать в себе слово \"Quonel\"";

namespace {

using vq::SetupContext;
using winlib::ControlKind;
using winlib::ControlSpec;
using winlib::FormItself;
using winlib::NoTabStop;
using winlib::OwnText;
using winlib::SystemText;
using winlib::Utf16Text;
namespace S = winlib::Setting;

constexpr const char* kFolderPrompt = "Папка, в которую будет установлена программа:";
constexpr const char* kCannotCreateText = "Папку с таким именем создать невозможно!";
constexpr int kCheckBoxBoxWidth = 24;  // the box and its gap, added to the caption's width

// Control identifiers: the fields of the form.
enum : int {
    kTitleLabel = 1,
    kLicenceCheckBox,
    kBottomPanel,
    kAdvancedGroupBox,
    kPathLabeledEdit,
    kPathBitBtn,
    kDesktopIconCheckBox,
    kCancelBitBtn,
    kNextBitBtn,
    kPreLicenceLabel,
    kBrandImage,
    kRunCheckBox,
    kLicenceRichEdit,
};

const winlib::FormSpec kForm = {L"TSetupForm", 553, 301, {"Arial", -13, false, RUSSIAN_CHARSET}, true};
const winlib::FontSpec kTitleFont = {"Arial", -13, true, RUSSIAN_CHARSET};
const winlib::FontSpec kPathFont = {"Arial", -12, false, RUSSIAN_CHARSET};

// The form's layout, in the order of creation. Places are Left, Top in client
// pixels of the parent; the bottom panel and, above it, the settings group sit
// at the bottom of the form, which keeps its size. The settings group covers
// the licence text and the licence check box.
const ControlSpec kLayout[] = {
    // control, kind, parent, left, top, width, height, tab order, settings, font, caption, picture, glyphs
    {kTitleLabel, ControlKind::Label, FormItself, 64, 0, 489, 17, NoTabStop,
     S::CentreText | S::CentreVertically | S::WordWrap, &kTitleFont},
    {kPreLicenceLabel, ControlKind::Label, FormItself, 64, 24, 489, 41, NoTabStop, S::CentreVertically | S::WordWrap},
    {kBrandImage, ControlKind::Image, FormItself, 0, 0, 64, 64, NoTabStop, S::AutoSize | S::Transparent, nullptr,
     nullptr, "BRANDIMAGE"},
    {kLicenceRichEdit, ControlKind::RichEdit, FormItself, 0, 64, 553, 162, 3, S::ReadOnly | S::VerticalScrollBar},
    {kLicenceCheckBox, ControlKind::CheckBox, FormItself, 8, 234, 512, 17, 0, S::HandCursor},
    {kBottomPanel, ControlKind::Panel, FormItself, 0, 260, 553, 41, 1, 0},
    {kCancelBitBtn, ControlKind::BitBtn, kBottomPanel, 8, 8, 113, 25, 0,
     S::CancelButton | S::DefaultButton | S::HandCursor, nullptr, nullptr, "CANCELGLYPH", 2},
    {kNextBitBtn, ControlKind::BitBtn, kBottomPanel, 432, 8, 113, 25, 1, S::Disabled | S::GlyphRight | S::HandCursor,
     nullptr, nullptr, "NEXTGLYPH", 1},
    {kAdvancedGroupBox, ControlKind::GroupBox, FormItself, 0, 59, 553, 201, 2, S::Disabled | S::Hidden},
    {kPathLabeledEdit, ControlKind::LabeledEdit, kAdvancedGroupBox, 8, 136, 481, 23, 2, S::Disabled, &kPathFont},
    {kPathBitBtn, ControlKind::BitBtn, kAdvancedGroupBox, 496, 136, 49, 23, 3, S::Disabled | S::HandCursor, nullptr,
     "..."},
    {kDesktopIconCheckBox, ControlKind::CheckBox, kAdvancedGroupBox, 8, 32, 540, 17, 0,
     S::Checked | S::Disabled | S::HandCursor},
    {kRunCheckBox, ControlKind::CheckBox, kAdvancedGroupBox, 8, 64, 540, 17, 1,
     S::Checked | S::Disabled | S::HandCursor},
};

bool Checked(HWND checkBox) { return SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The control's own Visible setting, whether or not the form is shown.
bool Visible(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

void SetCaption(HWND control, const Utf16Text& text) { SetWindowTextW(control, text.c_str()); }

void SetWidth(HWND control, int width) {
    RECT box;
    GetWindowRect(control, &box);
    SetWindowPos(control, nullptr, 0, 0, width, box.bottom - box.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetHeight(HWND control, int height) {
    RECT box;
    GetWindowRect(control, &box);
    SetWindowPos(control, nullptr, 0, 0, box.right - box.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int Height(HWND control) {
    RECT box;
    GetWindowRect(control, &box);
    return box.bottom - box.top;
}

// ---- The rich edit's selection attributes ----

void SetSelectionStyle(HWND edit, bool italic) {
    CHARFORMATW format = {};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    format.dwEffects = italic ? CFE_ITALIC : 0;
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void SetSelectionColour(HWND edit, COLORREF colour) {
    CHARFORMATW format = {};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR;
    format.dwEffects = 0;  // a colour of its own, not the automatic one
    format.crTextColor = colour;
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

// From the current paragraph on, paragraphs are bulleted, 10 points in.
void SetBulletNumbering(HWND edit) {
    PARAFORMAT format = {};
    format.cbSize = sizeof(format);
    format.dwMask = PFM_NUMBERING | PFM_STARTINDENT;
    format.wNumbering = PFN_BULLET;
    format.dxStartIndent = 10 * 20;  // twips
    SendMessageW(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
}

void InsertText(HWND edit, const Utf16Text& text) {
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

std::string FolderFromTypedText(const std::string& text, bool* named) {
    std::string folder;
    const bool normalised = winlib::NormaliseFolderPath(text, folder);
    if (named) *named = normalised;
    if (normalised) return folder;
    folder = text;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    vq::AddTrailingBackslash(folder);
    return folder;
}

bool FolderOfItemList(LPCITEMIDLIST items, std::string& folder) {
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(items, path)) return false;
    const std::string ansi = winlib::AnsiPath(path);
    if (ansi.empty()) return false;
    folder = ansi;
    return true;
}

bool FollowsPathRule(const std::string& installDir) {
    return winlib::AsciiLower(installDir).find(winlib::AsciiLower(product::kProgramName)) != std::string::npos;
}

bool TSetupForm::Create() {
    if (!Form::Create(kForm, kLayout, std::size(kLayout))) return false;
    TitleLabel = Control(kTitleLabel);
    LicenceCheckBox = Control(kLicenceCheckBox);
    BottomPanel = Control(kBottomPanel);
    AdvancedGroupBox = Control(kAdvancedGroupBox);
    PathLabeledEdit = Control(kPathLabeledEdit);
    PathBitBtn = Control(kPathBitBtn);
    DesktopIconCheckBox = Control(kDesktopIconCheckBox);
    CancelBitBtn = Control(kCancelBitBtn);
    NextBitBtn = Control(kNextBitBtn);
    PreLicenceLabel = Control(kPreLicenceLabel);
    BrandImage = Control(kBrandImage);
    RunCheckBox = Control(kRunCheckBox);
    LicenceRichEdit = Control(kLicenceRichEdit);
    FormCreate();
    return true;
}

void TSetupForm::Click(int id) {
    switch (id) {
        case kLicenceCheckBox:
            LicenceCheckBoxClick();
            break;
        case kDesktopIconCheckBox:
            DesktopIconCheckBoxClick();
            break;
        case kRunCheckBox:
            RunCheckBoxClick();
            break;
        case kPathBitBtn:
            PathBitBtnClick();
            break;
        case kNextBitBtn:
            NextBitBtnClick();
            break;
        case kCancelBitBtn:
            CancelBitBtnClick();
            break;
        default:
            break;
    }
}

void TSetupForm::FormCreate() {
    SetupContext.InstallConfirmed = false;
    DesktopIconCheckBoxClick();
    RunCheckBoxClick();
    // The form is the application's only window, so its caption is also the
    // title the taskbar shows.
    const Utf16Text programName = OwnText(SetupContext.ProgramName);
    SetCaption(Handle(), programName);
    SetCaption(TitleLabel,
               "Подготовка к установке программы " + programName + " версии " + OwnText(SetupContext.VersionText));
    SetCaption(PreLicenceLabel,
               "Лицензионное соглашение с конечным пользователем на использование программного обеспечения \"" +
                   programName + "\":");
    FillLicenceText();
    const Utf16Text licenceCaption = "подтверждаю, что соглашение прочитано полностью, все его положения приняты.";
    SetCaption(LicenceCheckBox, licenceCaption);
    SetWidth(LicenceCheckBox, winlib::TextWidth(Font(), licenceCaption) + kCheckBoxBoxWidth);
    SetCaption(AdvancedGroupBox, "Настройки установки");
    SetCaption(PathLabeledEdit, SystemText(SetupContext.InstallDir));
    SetEditLabel(kPathLabeledEdit, kFolderPrompt);
    // For screen readers: the button that shows "..." says what it does, and
    // the picture is the product's emblem.
    SetButtonCaptions(kPathBitBtn, "...", SetupContext.RussianLocale ? "Обзор…" : "Browse…");
    SetCaption(BrandImage, programName);
    winlib::SetHint(Handle(), PathLabeledEdit, Utf16Text(PathRuleText) + "!", Font());
    const Utf16Text desktopCaption = "поместить ярлык для запуска программы на \"Рабочий стол\"";
    SetCaption(DesktopIconCheckBox, desktopCaption);
    SetWidth(DesktopIconCheckBox, winlib::TextWidth(Font(), desktopCaption) + kCheckBoxBoxWidth);
    const Utf16Text runCaption = "запустить программу по окончании её установки";
    SetCaption(RunCheckBox, runCaption);
    SetWidth(RunCheckBox, winlib::TextWidth(Font(), runCaption) + kCheckBoxBoxWidth);
    winlib::ProcessMessages();
    SetCaption(CancelBitBtn, "Отмена");
    SetCaption(NextBitBtn, "Далее");
    SetActiveControl(LicenceRichEdit);
}

void TSetupForm::FillLicenceText() {
    HWND edit = LicenceRichEdit;
    SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
    SetWindowTextW(edit, L"");
    SetSelectionStyle(edit, true);
    SetSelectionColour(edit, GetSysColor(COLOR_WINDOWTEXT));
    InsertText(edit,
               "Если Вы устанавливаете, копируете данное программное обеспечение или используете его каким-либо "
               "иным способом, тем самым Вы подтверждаете своё согласие принять обязательство по соблюдению данного "
               "лицензионного соглашения с конечным пользователем.\r\n"
               "Если Вы не согласны, то не устанавливайте, не копируйте и не используйте это программное "
               "обеспечение.\r\n");
    SetBulletNumbering(edit);
    SetSelectionColour(edit, RGB(0, 0, 255));
    SetSelectionStyle(edit, false);
    InsertText(edit,
               "Программа является бесплатной, распространяется свободно.\r\n"
               "Запрещается любая модификация программы, ведущая к невозможности её бесплатного использования.\r\n");
    SetSelectionColour(edit, RGB(255, 0, 0));
    InsertText(edit, Utf16Text(PathRuleText) + ".\r\n");
    SetSelectionColour(edit, RGB(0, 0, 255));
    InsertText(edit,
               "Программа распространяется по принципу \"как есть\". При этом не предусматривается никаких гарантий, "
               "явных или подразумеваемых. Вы используете её на свой собственный риск. Ни автор, ни его "
               "уполномоченные агенты не несут ответственности за потери данных, повреждения, потери прибыли или "
               "любые другие виды потерь, связанные с использованием (правильным или неправильным) этой программы, "
               "а также её последующих обновлений.");
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(edit, nullptr, TRUE);
}

void TSetupForm::LicenceCheckBoxClick() {
    const BOOL accepted = Checked(LicenceCheckBox) ? TRUE : FALSE;
    for (HWND control : {AdvancedGroupBox, PathLabeledEdit, PathBitBtn, DesktopIconCheckBox, RunCheckBox, NextBitBtn}) {
        EnableWindow(control, accepted);
    }
}

void TSetupForm::DesktopIconCheckBoxClick() { SetupContext.CreateDesktopIcon = Checked(DesktopIconCheckBox); }

void TSetupForm::RunCheckBoxClick() { SetupContext.RunAfterInstall = Checked(RunCheckBox); }

void TSetupForm::PathBitBtnClick() {
    Hide();
    if (BrowseForFolder(kFolderPrompt, SetupContext.InstallDir, Handle())) {
        SetCaption(PathLabeledEdit, SystemText(SetupContext.InstallDir));
    }
    Show();
}

void TSetupForm::NextBitBtnClick() {
    if (!Visible(AdvancedGroupBox)) {
        // To the settings page; there is no way back. The licence check box,
        // covered by the settings group, goes out of reach.
        ShowWindow(PreLicenceLabel, SW_HIDE);
        ShowWindow(LicenceRichEdit, SW_HIDE);
        ShowWindow(LicenceCheckBox, SW_HIDE);
        SetHeight(TitleLabel, Height(TitleLabel) + Height(PreLicenceLabel));
        // Next acts once per page: what was clicked or typed before the page
        // shows (the rest of a quick run of clicks, a held Enter, keys still
        // in the queue) presses nothing on it.
        AcceptInputFromNow();
        ShowWindow(AdvancedGroupBox, SW_SHOW);
        // The focus stays on Next, as after a click; a hidden control cannot keep it.
        HWND focus = GetFocus();
        if (!focus || !IsWindowVisible(focus) || !IsChild(Handle(), focus)) SetActiveControl(NextBitBtn);
        UpdateWindow(Handle());
        return;
    }
    // Every box below has no owner; when it closes, the wizard is in front
    // again with the focus where it was.
    const winlib::FocusComesBack focusComesBack(*this);
    bool named = false;
    SetupContext.InstallDir = FolderFromTypedText(winlib::GetText(PathLabeledEdit), &named);
    if (!FollowsPathRule(SetupContext.InstallDir)) {
        const Utf16Text text = Utf16Text(PathRuleText) + "!";
        vq::ShowWarningMessage(text, text);
        return;
    }
    const std::string& folder = SetupContext.InstallDir;
    if (!FolderCanBeUsed(folder, named)) return;
    // A folder on the way that others can change is said, and gone on into
    // only knowingly.
    if (!vq::ConfirmFolderStanding(folder)) return;
    // A folder made here outside Program Files is closed to other users'
    // changes; should the making fail half-way, what it made goes again.
    if (vq::CreateInstallFolder(folder)) {
        SetupContext.InstallConfirmed = true;
        // Hidden at once, destroyed once the installation no longer waits
        // for it (vq::DropWizard): its fifteen controls cost the first file
        // several milliseconds to destroy.
        Dismiss();
        return;
    }
    vq::RemoveFoldersMade();
    vq::ShowWarningMessage(kCannotCreateText, kCannotCreateText);
}

bool TSetupForm::FolderCanBeUsed(const std::string& folder, bool named) {
    // Only a full path whose every step can be a folder's name names one
    // folder for the files, the shortcuts and the uninstall entry; and a file
    // in the way, or a part of the path that cannot be opened, leaves no room
    // for the folder.
    if (!named || vq::ObstacleOnTheWay(folder) != vq::PathObstacle::None) {
        vq::ShowWarningMessage(kCannotCreateText, kCannotCreateText);
        return false;
    }
    // Nothing goes into a folder that is a link, or through one.
    if (vq::RefuseLinkedFolder(folder)) return false;
    // Every path the installation writes fits the system's limit.
    if (vq::RefuseTooLongPath(folder, Checked(DesktopIconCheckBox))) return false;
    return true;
}

void TSetupForm::CancelBitBtnClick() { Close(); }

namespace {

// Moves the top-level `window` so that its centre is the centre of `over`,
// kept on the work area of the screen that `over` is on.
void CentreOver(HWND window, HWND over) {
    RECT outer, box;
    if (!over || !GetWindowRect(over, &outer) || !GetWindowRect(window, &box)) return;
    const int width = box.right - box.left, height = box.bottom - box.top;
    int left = (outer.left + outer.right - width) / 2;
    int top = (outer.top + outer.bottom - height) / 2;
    MONITORINFO screen = {};
    screen.cbSize = sizeof(screen);
    if (GetMonitorInfoW(MonitorFromRect(&outer, MONITOR_DEFAULTTONEAREST), &screen)) {
        const RECT& area = screen.rcWork;
        left = std::max<int>(area.left, std::min<int>(left, area.right - width));
        top = std::max<int>(area.top, std::min<int>(top, area.bottom - height));
    }
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM lpData) {
    const auto* start = reinterpret_cast<const BrowseStart*>(lpData);
    if (message == BFFM_INITIALIZED && start) {
        CentreOver(window, start->centreOver);
        if (start->folder) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start->folder));
    }
    return 0;
}

bool BrowseForFolder(const std::string& prompt, std::string& selectedFolder, HWND centreOver) {
    if (!winlib::DirectoryExists(selectedFolder)) selectedFolder.clear();
    winlib::ComPtr<IMalloc> allocator;
    if (FAILED(SHGetMalloc(allocator.Receive())) || !allocator) return false;
    const winlib::OleCount ole;
    const winlib::ShellBlock displayName(allocator.Get(), allocator->Alloc(MAX_PATH * sizeof(wchar_t)));
    if (!displayName.Get()) return false;

    const Utf16Text title = OwnText(prompt);
    const Utf16Text start = SystemText(selectedFolder);
    BROWSEINFOW info = {};
    info.hwndOwner = nullptr;
    info.pidlRoot = nullptr;
    info.pszDisplayName = static_cast<wchar_t*>(displayName.Get());
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;  // 0x41
    info.lpfn = BrowseCallback;
    const BrowseStart browseStart = {start.empty() ? nullptr : start.c_str(), centreOver};
    info.lParam = reinterpret_cast<LPARAM>(&browseStart);
    const winlib::ShellBlock items(allocator.Get(), SHBrowseForFolderW(&info));
    // A folder that has no file-system path, or none in ANSI text, is no choice.
    return items.Get() && FolderOfItemList(static_cast<LPITEMIDLIST>(items.Get()), selectedFolder);
}

}  // namespace VQSetupForm

namespace vq {

namespace {

// The wizard built ahead of the start-up's end, hidden; or a build that failed.
std::unique_ptr<VQSetupForm::TSetupForm> builtWizard;
bool wizardBuildFailed = false;

}  // namespace

void BuildWizard() {
    if (builtWizard || wizardBuildFailed) return;
    auto form = std::make_unique<VQSetupForm::TSetupForm>();
    if (form->Create()) {
        builtWizard = std::move(form);
    } else {
        wizardBuildFailed = true;  // what was made of it goes with `form`
    }
}

void DropWizard() {
    builtWizard.reset();
    wizardBuildFailed = false;
}

void RunWizard() {
    BuildWizard();
    if (!builtWizard) {
        wizardBuildFailed = false;
        // A picture or the system's rich edit missing: said, not a silent end.
        ShowErrorMessage("Can't open the setup window!", "Не удаётся открыть окно установки!");
        return;
    }
    builtWizard->Show();
    // The progress window is made while the wizard waits for the user.
    vq::PrepareInstallationProgress();
    builtWizard->RunMessageLoop();
}

}  // namespace vq

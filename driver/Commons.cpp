#include "Commons.h"

#include <cstdlib>

#include "support/WinVer.h"

namespace vq {

TSetupContext SetupContext;

void InitCommons() {
    std::srand(GetTickCount());
    SetupContext.UserLcid = static_cast<int>(GetUserDefaultLCID());
    SetupContext.VersionMajor = -1;
    SetupContext.VersionMinor = -1;
    SetupContext.RussianLocale = product::IsRussianLocale(SetupContext.UserLcid);
    GetWindowsName();
    const REGSAM access = SetupContext.Is64BitWindows ? (KEY_ALL_ACCESS | KEY_WOW64_64KEY) : KEY_ALL_ACCESS;
    SetupContext.Registry = std::make_unique<winlib::RegistryAccessor>(access);
}

void DoneCommons() {
    SetupContext.Registry.reset();
    SetupContext.InstallFileList.clear();
    SetupContext.FinishMessage.clear();
}

static void ShowReport(const winlib::Utf16Text& englishText, const winlib::Utf16Text& russianText, UINT style) {
    if (SetupContext.RussianLocale) {
        MessageBoxExW(nullptr, russianText.c_str(), winlib::OwnText(SetupContext.ProgramName).c_str(), style,
                      RussianBoxLanguage);
    } else {
        MessageBoxW(nullptr, englishText.c_str(), winlib::OwnText(SetupContext.ProgramNameEn).c_str(), style);
    }
}

void ShowErrorMessage(const winlib::Utf16Text& englishText, const winlib::Utf16Text& russianText) {
    ShowReport(englishText, russianText, ErrorBoxStyle);
}

void ShowWarningMessage(const winlib::Utf16Text& englishText, const winlib::Utf16Text& russianText) {
    ShowReport(englishText, russianText, WarningBoxStyle);
}

}  // namespace vq

// The one shared state of an installer run, the start-up of that state, and the
// two bilingual message boxes through which every unit reports. All fields are
// read and written on the main thread; none needs a lock.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "product/Product.h"
#include "winlib/RegistryAccessor.h"
#include "winlib/TextUtil.h"

namespace SetupForm {
class TSetupForm;
}

namespace vq {

// Style bits of the two report boxes.
constexpr UINT ErrorBoxStyle = MB_OK | MB_ICONERROR | MB_SERVICE_NOTIFICATION;                 // 0x00200010
constexpr UINT WarningBoxStyle = MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST;           // 0x00042030
// Language identifier of the Russian boxes: Russian, neutral sublanguage.
constexpr WORD RussianBoxLanguage = MAKELANGID(LANG_RUSSIAN, SUBLANG_NEUTRAL);               // 25

struct TSetupContext {
    // Product definition, assigned by PrepareSetup.
    std::string ShortName;
    std::string ProgramName;
    std::string ProgramNameEn;
    std::string FullTitleRu;
    std::string FullTitleEn;
    std::string VersionText;
    int VersionMajor = 0;
    int VersionMinor = 0;

    // Machine facts.
    int UserLcid = 0;
    bool RussianLocale = false;
    bool Is64BitWindows = false;
    bool IsAdmin = true;

    // Folders and registry keys, set by DiscoverFolders.
    std::string InstallDir;
    std::string ProgramFilesDir;  // the system's Program Files folder, with its final "\"
    std::string CommonDesktopDir;
    std::string CommonProgramsDir;
    std::string UserProgramsDir;
    std::string StartMenuDir;
    std::string UserStartMenuDir;
    std::string UserStartMenuDirEn;
    std::string UninstallKey;
    std::string WowUninstallKey;

    // Choices made in the wizard.
    bool InstallConfirmed = false;
    bool CreateDesktopIcon = false;
    bool RunAfterInstall = false;

    // Run-time objects.
    std::unique_ptr<winlib::RegistryAccessor> Registry;
    SetupForm::TSetupForm* ProgressWindow = nullptr;
    HANDLE InstanceMapping = nullptr;
    HANDLE RunLock = nullptr;  // held from the start-up checks until the process ends
    std::string InstallFileList;
    std::string FinishMessage;
};

extern TSetupContext SetupContext;

// Module start-up: locale, version fields, Windows bitness, shared registry.
void InitCommons();
// Module end: releases the shared registry accessor and the shared texts.
void DoneCommons();

// The boxes show UTF-16 text (MessageBoxExW in Russian mode, with the Russian
// language; MessageBoxW in English mode), so that the Russian texts read right
// whatever the system's code page. A literal is one of the program's own
// texts; a path from the system goes in as winlib::SystemText.
void ShowErrorMessage(const winlib::Utf16Text& englishText, const winlib::Utf16Text& russianText);
void ShowWarningMessage(const winlib::Utf16Text& englishText, const winlib::Utf16Text& russianText);

}  // namespace vq

#include "VQSetupIni.h"

#include <windows.h>

#include <vector>

#include "driver/Commons.h"
#include "engine/SetupRim.h"
#include "support/PackageDigest.h"
#include "support/PackageFile.h"
#include "winlib/AdminLock.h"
#include "winlib/OwnedHandle.h"
#include "winlib/ShellUser.h"
#include "winlib/TextUtil.h"
#include "wizard/VQSetupForm.h"

#include "VQPayloadTable.h"

namespace vq {

// The build's stamping tool finds this record by its magic and writes the
// covered length and the digest of the finished file into it.
extern "C" __attribute__((used)) const volatile IntegrityStampRecord VQIntegrityStamp = {
    {'V', 'Q', 'S', 'E', 'T', 'U', 'P', '-', 'S', 'T', 'A', 'M', 'P', '-', '0', '1'}, 0, 0};

namespace {

PackageCheck RunPackageCheck() {
    const winlib::WideText path = OwnFilePath();
    unsigned stampOffset = 0;
    if (path.empty() || !ImageFileOffset(&VQIntegrityStamp, stampOffset)) return PackageCheck::Unreadable;
    return VerifyPackageFile(path.data(), stampOffset, VQIntegrityStamp.coveredLength, VQIntegrityStamp.digest);
}

// The check begun by BeginPackageCheck: its thread, and the result it leaves
// (read only once the thread has ended).
struct BegunCheck {
    winlib::Handle thread;
    PackageCheck result = PackageCheck::Unreadable;
    bool done = false;
} begunCheck;

DWORD WINAPI PackageCheckThread(void*) {
    begunCheck.result = RunPackageCheck();
    return 0;
}

void ShowPackageCheckMessage(PackageCheck result) {
    if (result == PackageCheck::Unreadable) {
        ShowErrorMessage("Failed to check up the package file!", "Не удаётся проверить файл пакета установки!");
    } else {
        ShowErrorMessage("The package file has been distorted!\r\nVirus?", "Файл пакета установки искажён!\r\nВирус?");
    }
}

}  // namespace

void BeginPackageCheck() {
    if (begunCheck.thread || begunCheck.done) return;
    begunCheck.thread = winlib::Handle(CreateThread(nullptr, 0, PackageCheckThread, nullptr, 0, nullptr));
}

PackageCheck PackageCheckResult() {
    if (!begunCheck.done) {
        if (begunCheck.thread) {
            WaitForSingleObject(begunCheck.thread.Get(), INFINITE);
            begunCheck.thread.Reset();
        } else {
            begunCheck.result = RunPackageCheck();  // none begun, or no thread to be had: here and now
        }
        begunCheck.done = true;
    }
    return begunCheck.result;
}

bool CheckPackageIntegrity() {
    const PackageCheck result = PackageCheckResult();
    if (result == PackageCheck::Intact) return true;
    ShowPackageCheckMessage(result);
    return false;
}

namespace {

constexpr winlib::LockPlace kLockPlace = {product::kLockBoundary, product::kLockNamespace,
                                          product::kLockFallbackPrefix};

void AssignProductDefinition() {
    TSetupContext& c = SetupContext;
    c.ShortName = product::kShortName;
    c.ProgramName = product::kProgramName;
    c.ProgramNameEn = product::kProgramNameEn;
    c.FullTitleRu = product::kFullTitle.ru;
    c.FullTitleEn = product::kFullTitle.en;
    c.VersionText = product::kVersionText;
    c.VersionMajor = product::kVersionMajor;
    c.VersionMinor = product::kVersionMinor;
}

// Asks a running copy of the program to quit and gives it a moment.
void CloseRunningCopy() {
    if (HWND window = FindWindowA(product::kMainWindowClass, nullptr)) PostMessageA(window, WM_QUIT, 0, 0);
    Sleep(512);
}

}  // namespace

// A probe that finds no copy made the mapping itself and closes it at once, so
// that the program's own mapping can be found later. A probe that finds one
// keeps its handle open in InstanceMapping until the installer ends, on
// purpose: the name then outlives the copy that was asked to quit, and the
// probe after the launch in FinishSetup reports the new program at once.
bool IsProgramRunning() {
    TSetupContext& c = SetupContext;
    c.InstanceMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, product::kInstanceMapping);
    if (GetLastError() == ERROR_ALREADY_EXISTS) return true;
    if (c.InstanceMapping) CloseHandle(c.InstanceMapping);
    c.InstanceMapping = nullptr;
    return false;
}

namespace {

// One installation or removal at a time: the installer and the uninstaller
// each hold the run lock while they run, the installer from here until its
// process ends. A run that was cut off leaves the lock abandoned, and the next
// one takes it as free. The lock lives where only administrators can make it
// (winlib/AdminLock.h); a name taken by something that is no such lock is
// reported as another program's doing, not as a run in progress.
winlib::LockTake TryRunLock() {
    winlib::Handle lock;
    const winlib::LockTake taken = winlib::TakeAdminLock(kLockPlace, product::kRunLockName, lock);
    if (taken == winlib::LockTake::Taken) SetupContext.RunLock = lock.Release();
    return taken;
}

void ShowRunLockRefusal(winlib::LockTake taken) {
    const TSetupContext& c = SetupContext;
    using winlib::OwnText;
    if (taken == winlib::LockTake::Blocked) {
        ShowErrorMessage(OwnText(c.ProgramNameEn) +
                             " cannot be installed now: another program blocks it by holding the name of its "
                             "installation lock.\r\n"
                             "Close that program or restart the computer, then start the installation again.",
                         "Установку программы " + OwnText(c.ProgramName) +
                             " блокирует другая программа, занявшая имя её блокировки.\r\n"
                             "Закройте эту программу или перезагрузите компьютер и запустите установку снова.");
        return;
    }
    ShowErrorMessage(OwnText(c.ProgramNameEn) +
                         " is being installed or removed at the moment.\r\n"
                         "Please wait until that has finished, then start the installation again.",
                     "Программа " + OwnText(c.ProgramName) +
                         " сейчас устанавливается или удаляется.\r\n"
                         "Дождитесь окончания и запустите установку снова.");
}

}  // namespace

bool AskLanguageQuestion() {
    const winlib::Utf16Text text = "The " + winlib::OwnText(SetupContext.ProgramNameEn) +
                                   " is a Russian-language program.\r\nCan you read the following line?\r\n"
                                   "Это русскоязычная программа. Желаете продолжить установку?\r\n"
                                   "To ensure correct representation of Russian messages you may set Russian language "
                                   "for non-Unicode programs in Regional Options of the Control Panel.\r\n"
                                   "Would you like to continue installation of the program?";
    const winlib::Utf16Text caption = "Russian is not basic language on your computer!";
    return MessageBoxExW(nullptr, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL,
                         RussianBoxLanguage) == IDYES;
}

// The look around and the wizard's building show nothing and run while the
// check reads the file; what the user sees keeps the checks' order. No box
// shows beside a wizard built for nothing: a failure drops it before its
// message, so a failed start leaves no window, hidden or not.
bool PrepareSetup() {
    TSetupContext& c = SetupContext;
    AssignProductDefinition();
    BeginPackageCheck();
    const bool foldersFound = LookUpFolders();
    if (foldersFound && c.IsAdmin) BuildWizard();
    const PackageCheck check = PackageCheckResult();
    if (check != PackageCheck::Intact) {
        DropWizard();
        ShowPackageCheckMessage(check);
        return false;
    }
    if (!foldersFound) {
        ReportNoRegistryAccess();
        return false;
    }
    if (!c.IsAdmin) {
        ShowErrorMessage("You have no right to install applications!", "У Вас нет права устанавливать программы!");
        return false;
    }
    const winlib::LockTake taken = TryRunLock();
    if (taken != winlib::LockTake::Taken) {
        DropWizard();
        ShowRunLockRefusal(taken);
        return false;
    }
    if (IsProgramRunning()) CloseRunningCopy();
    if (c.RussianLocale || AskLanguageQuestion()) return true;
    DropWizard();
    return false;
}

// The desktop user's token: the shell's, else the filtered one linked to the
// installer's own; with neither the program is not started. The installer's
// own token would hand its administrator rights to a file in a folder that
// others may be able to change, so it is never the fallback.
void LaunchInstalledProgram() {
    const TSetupContext& c = SetupContext;
    SetCurrentDirectoryA(c.InstallDir.c_str());
    const DWORD access = TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_ADJUST_DEFAULT |
                         TOKEN_ADJUST_SESSIONID;
    const winlib::Handle token = winlib::UnelevatedUserToken(access);
    if (!token) return;
    StartProgramWithToken(token.Get(), c.InstallDir + c.ShortName + ".exe", c.InstallDir);
}

void FinishSetup() {
    TSetupContext& c = SetupContext;
    if (!c.InstallConfirmed) return;
    c.Registry->CloseKey();
    c.InstallFileList = vqpayload::kFileList;
    const bool installed = PerformInstallation(c.CreateDesktopIcon);
    DropWizard();  // hidden since Next; its controls go once nothing waits on them
    if (!installed) return;

    c.FinishMessage = "На Ваш компьютер установлена программа \"" + c.ProgramName + "\" " + c.VersionText + ".";
    if (c.CreateDesktopIcon) {
        c.FinishMessage +=
            "\r\n\r\nНа \"Рабочий стол\" помещён ярлык программы,\r\n"
            "который Вы можете без вреда удалить или переместить.";
    }
    MessageBoxExW(nullptr, winlib::OwnText(c.FinishMessage).c_str(), winlib::OwnText(c.ProgramName).c_str(),
                  MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST, RussianBoxLanguage);
    if (!c.RunAfterInstall) return;

    LaunchInstalledProgram();
    bool announced = false;
    for (int probe = 0; probe < 8 && !announced; ++probe) {
        Sleep(512);
        announced = IsProgramRunning();
    }
    if (!announced) return;
    HWND window = nullptr;
    for (int search = 0; search < 11 && !window; ++search) {
        Sleep(1024);
        window = FindWindowA(product::kMainWindowClass, nullptr);
    }
    if (!window) return;
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
}

}  // namespace vq

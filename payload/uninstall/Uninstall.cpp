// The product's uninstaller, carried by the installer as uninstall.exe and
// started by its Start-menu shortcut and by the system's list of installed
// programs. It takes no command line; the finishing step of its own removal
// runs in a copy of it (SelfRemoval.h).
//
// The steps: find the installation, ask once, close a running program, remove
// what the installer wrote, hand its own file to the finishing copy, report.
#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "Messages.h"
#include "product/Product.h"
#include "Removal.h"
#include "SelfRemoval.h"
#include "Text.h"
#include "Work.h"
#include "winlib/ProcessMitigation.h"

namespace uninstall {

using namespace product;

namespace {

// Exit codes: 0 when nothing of the product is left.
enum ExitCode : int {
    kRemoved = 0,
    kCancelled = 1,
    kProgramRunning = 2,
    kIncomplete = 3,
};

constexpr unsigned long kProgramCloseTimeoutMs = 5000;

// DLLs that the program loads by name come from the system folder only, not
// from the folder it was started in.
void LoadLibrariesFromSystemOnly() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    const auto set = reinterpret_cast<SetDirectories>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (set) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The rest of the command line after the program's own name.
std::wstring Arguments() {
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

int Uninstall() {
    const std::wstring ownFile = OwnFile();
    const Work work = FindWork(FolderOf(ownFile));
    if (!AnythingInstalled(work, ownFile)) {
        ReportNothingInstalled();
        return kRemoved;
    }
    if (!AskToRemove(work)) return kCancelled;
    if (!CloseRunningProgram(kProgramCloseTimeoutMs)) {
        ReportProgramStillRunning();
        return kProgramRunning;
    }

    // The running uninstaller's file, when it is the installation's one.
    const std::wstring installedUninstaller = work.installDir.empty() ? std::wstring()
                                                                     : work.installDir + Wide(kUninstallerFile);
    const bool removesItself = !installedUninstaller.empty() && SameFile(ownFile, installedUninstaller);
    bool folderLeftForLater = false;
    Report report = RemoveInstallation(work, removesItself ? installedUninstaller : std::wstring(), folderLeftForLater);
    if (removesItself) {
        if (StartFinishingCopy(ownFile, folderLeftForLater)) {
            ++report.filesRemoved;
            if (folderLeftForLater) report.installFolder = FolderFate::Removed;
        } else {
            report.notRemoved.push_back(installedUninstaller);
            if (folderLeftForLater) report.installFolder = FolderFate::Kept;
        }
    }
    const bool complete = report.notRemoved.empty() && !report.entryKept && !work.installDir.empty();
    ReportRemoval(work, report, complete);
    return complete ? kRemoved : kIncomplete;
}

}  // namespace

}  // namespace uninstall

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    using namespace uninstall;
    LoadLibrariesFromSystemOnly();
    winlib::EnforceRedirectionTrust();
    const std::wstring arguments = Arguments();
    const std::wstring finish = kFinishSwitch;
    if (arguments.compare(0, finish.size(), finish) == 0) {
        return FinishRemoval(arguments.substr(finish.size()));
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int code = Uninstall();
    CoUninitialize();
    return code;
}

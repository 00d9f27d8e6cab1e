// The product's uninstaller, carried by the installer as uninstall.exe and
// started by its Start-menu shortcut and by the system's list of installed
// programs. It takes no command line; the finishing step of its own removal
// runs in a copy of it (SelfRemoval.h).
//
// The steps: take the lock that one installation or removal at a time holds,
// find the installation and make sure its folder answers, ask once, close a
// running program and take its file, take every other file of the product,
// remove what the installer wrote, hand its own file to the finishing copy
// (and schedule it for the next start of Windows), report.
#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "Messages.h"
#include "product/Product.h"
#include "Removal.h"
#include "RunLock.h"
#include "SelfRemoval.h"
#include "Text.h"
#include "support/SafeLoading.h"
#include "Work.h"
#include "winlib/ProcessMitigation.h"

namespace uninstall {

using namespace product;

namespace {

// Exit codes: 0 when nothing of the product is left.
enum ExitCode : int {
    kRemoved = 0,
    kCancelled = 1,
    kProgramRunning = 2,   // it did not close, was started again, or a file of it is in use: nothing removed
    kIncomplete = 3,       // not removed completely, or a file cannot be removed (nothing removed then)
    kAnotherRun = 4,       // an installation or another removal runs: nothing removed
    kFolderUnreachable = 5,  // the install folder does not answer: nothing removed
    kRemovedAtRestart = 3010,  // all but the uninstaller (and its folder), which go at the next start of Windows
};

constexpr unsigned long kProgramCloseTimeoutMs = 5000;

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

bool FolderUnreachable(const Work& work) {
    return !work.installDir.empty() && ReachFolder(work.installDir) == Reach::Unreachable;
}

int Uninstall() {
    RunLock lock;
    switch (lock.Take()) {
        case LockState::RemovalRunning:
            ReportRemovalRunning();
            return kAnotherRun;
        case LockState::InstallationRunning:
            ReportInstallationRunning();
            return kAnotherRun;
        case LockState::Blocked:
            ReportLockBlocked();
            return kAnotherRun;
        case LockState::Held:
            break;
    }

    const std::wstring ownFile = OwnFile();
    const Work work = FindWork(FolderOf(ownFile));
    if (FolderUnreachable(work)) {
        ReportUnreachable(work);
        return kFolderUnreachable;
    }
    if (!AnythingInstalled(work, ownFile)) {
        // What a removal cut off after its files went leaves: this file alone
        // in its folder. It goes, with the folder, once the box is closed.
        if (!work.entryFound && IsLeftOverUninstaller(ownFile)) StartFinishingCopy(ownFile, true);
        ReportNothingInstalled();
        return kRemoved;
    }
    if (!AskToRemove(work)) return kCancelled;
    const std::wstring programPath = work.installDir.empty() ? std::wstring() : work.installDir + Wide(kProgramFile);
    if (!CloseRunningProgram(programPath, kProgramCloseTimeoutMs)) {
        ReportProgramStillRunning();
        return kProgramRunning;
    }
    // The folder may have gone while the question was open.
    if (FolderUnreachable(work)) {
        ReportUnreachable(work);
        return kFolderUnreachable;
    }
    ProgramFile program;
    if (!work.installDir.empty()) program = TakeProgramFile(work.installDir);
    if (program.state == Take::InUse) {
        ReportProgramFileInUse(programPath);
        return kProgramRunning;
    }
    if (program.state == Take::Refused) {
        ReportProgramFileRefused(programPath);
        return kIncomplete;
    }
    // Started between the close step and the take, from a file that its run does not hold.
    if (ProgramIsRunning(programPath)) {
        program.handle.Reset();
        ReportProgramStartedAgain();
        return kProgramRunning;
    }

    // The running uninstaller's file, when it is the installation's one.
    const std::wstring installedUninstaller = work.installDir.empty() ? std::wstring()
                                                                     : work.installDir + Wide(kUninstallerFile);
    const bool removesItself = !installedUninstaller.empty() && SameFile(ownFile, installedUninstaller);
    const std::wstring runningUninstaller = removesItself ? installedUninstaller : std::wstring();

    // Every other file is taken before any goes: one that cannot be taken
    // keeps the whole installation.
    TakenFiles taken = TakeProductFiles(work, runningUninstaller);
    if (!taken.untaken.empty()) {
        taken.held.clear();
        program.handle.Reset();
        ReportFilesNotTaken(taken.untaken);
        for (const UntakenFile& file : taken.untaken) {
            if (file.why == UntakenFile::Why::InUse) return kProgramRunning;
        }
        return kIncomplete;
    }

    Report report = RemoveInstallation(work, program, taken, runningUninstaller);
    if (report.removeItselfNext) {
        const bool withFolder = report.installFolder == FolderFate::LeftForLater;
        report.self = StartFinishingCopy(ownFile, withFolder, &report.uninstallerHolders);
        if (report.self == Report::Self::Stays) {
            report.notRemoved.push_back(installedUninstaller);
            if (withFolder) report.installFolder = FolderFate::KeptProduct;
        }
    }
    const bool complete = report.notRemoved.empty() && !report.entryKept && !report.uninstallerKept &&
                          !report.folderStoppedAnswering && !work.installDir.empty();
    ReportRemoval(work, report, complete);
    if (!complete) return kIncomplete;
    const bool later = report.self == Report::Self::HeldElsewhere || report.self == Report::Self::AtRestart;
    return later ? kRemovedAtRestart : kRemoved;
}

}  // namespace

}  // namespace uninstall

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    using namespace uninstall;
    vq::RestrictDllSearch();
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

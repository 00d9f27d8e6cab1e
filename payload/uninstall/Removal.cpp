#include "Removal.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "Holders.h"
#include "product/Product.h"
#include "Text.h"
#include "VQPayloadTable.h"
#include "winlib/OwnedHandle.h"
#include "winlib/SafeDelete.h"

namespace uninstall {

using namespace product;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes one file when it is there, never through a link. A read-only,
// held or refused file stays and is recorded, and so does a link of its name
// that cannot be removed as a link. True when it was removed.
bool RemoveFile(const std::wstring& path, Report& report) {
    const winlib::DeleteOutcome outcome = winlib::DeleteFileNoFollow(path);
    if (outcome == winlib::DeleteOutcome::Removed || outcome == winlib::DeleteOutcome::RemovedLink) return true;
    // Not there, or a folder of that name, which the installer did not make.
    if (outcome == winlib::DeleteOutcome::Missing || outcome == winlib::DeleteOutcome::KeptOtherKind) return false;
    report.notRemoved.push_back(path);
    return false;
}

bool RemoveEmptyFolder(const std::wstring& path) { return winlib::IsGone(winlib::DeleteEmptyFolderNoFollow(path)); }

// A link standing where the installer made a folder (the language folder, a
// Start-menu folder) is not entered: what it points at is not the product's.
// It is removed as the link itself where the system can do that; a link that
// stays is no product file and is not reported as one.
bool IsLink(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(WithoutBackslash(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The names in a folder other than "." and "..".
std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    winlib::FindHandle find(FindFirstFileW((WithBackslash(folder) + L"*").c_str(), &entry));
    if (!find) return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find.Get(), &entry));
    return names;
}

bool IsLanguageFile(const std::wstring& name) {
    return name.size() > 4 && SameText(name.substr(name.size() - 4), L".lng");
}

// The language folder goes when its language files have gone and nothing
// else is in it; a link standing for it is removed as a link where the
// system can do that, never entered.
void RemoveLanguageFolder(const std::wstring& installDir) {
    const std::wstring folder = installDir + Wide(kLanguageFolder);
    if (!IsFolder(folder)) return;
    if (IsLink(folder)) {
        winlib::DeleteEmptyFolderNoFollow(folder);
        return;
    }
    RemoveEmptyFolder(folder);
}

// The target a shell link points at; empty when it cannot be read.
std::wstring LinkTarget(const std::wstring& link) {
    winlib::ComPtr<IShellLinkW> shellLink;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                shellLink.ReceiveVoid()))) {
        return std::wstring();
    }
    winlib::ComPtr<IPersistFile> file;
    if (FAILED(shellLink->QueryInterface(IID_IPersistFile, file.ReceiveVoid()))) return std::wstring();
    if (FAILED(file->Load(link.c_str(), STGM_READ))) return std::wstring();
    wchar_t target[MAX_PATH] = {};
    if (FAILED(shellLink->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return std::wstring();
    return target;
}

bool LinkPointsAt(const std::wstring& link, const std::wstring& program) {
    const std::wstring target = LinkTarget(link);
    return !target.empty() && SameText(target, program);
}

BOOL CALLBACK CollectMainWindow(HWND window, LPARAM found) {
    wchar_t name[64] = {};
    if (GetClassNameW(window, name, 64) && SameText(name, Wide(kMainWindowClass))) {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    }
    return TRUE;
}

// The file of the program that runs in the window's process; empty when it
// cannot be told.
std::wstring ImageOfWindow(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == 0) return std::wstring();
    winlib::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return std::wstring();
    wchar_t image[32768];
    DWORD size = 32768;
    if (!QueryFullProcessImageNameW(process.Get(), 0, image, &size)) return std::wstring();
    return std::wstring(image, size);
}

// The main windows of processes that run the program file `program` itself.
// A window of that class, or the program's mapping, can be made by any
// process; only a process started from the file is the program.
std::vector<HWND> MainWindows(const std::wstring& program) {
    std::vector<HWND> windows, ours;
    if (program.empty()) return ours;
    EnumWindows(CollectMainWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        const std::wstring image = ImageOfWindow(window);
        if (!image.empty() && SameFile(image, program)) ours.push_back(window);
    }
    return ours;
}

// Adds `name` unless it is there already (the two languages may share a name).
void AddName(std::vector<std::wstring>& names, const std::wstring& name) {
    for (const std::wstring& known : names) {
        if (SameText(known, name)) return;
    }
    names.push_back(name);
}

// The Start-menu files that start the program or its website, under both languages' names.
std::vector<std::wstring> ProgramLinkNames() {
    std::vector<std::wstring> names;
    for (const bool russian : {true, false}) {
        AddName(names, Wide(russian ? kProgramName : kProgramNameEn) + L".lnk");
        AddName(names, Wide(kWebsiteLinkName.In(russian)) + L".url");
    }
    return names;
}

// The Start-menu shortcut of the uninstaller, under both languages' names.
std::vector<std::wstring> UninstallLinkNames() {
    std::vector<std::wstring> names;
    for (const bool russian : {true, false}) AddName(names, Wide(kUninstallLinkName.In(russian)) + L".lnk");
    return names;
}

// The desktop shortcut's names, in the all-users desktop folder.
std::vector<std::wstring> DesktopLinkNames() {
    std::vector<std::wstring> names;
    AddName(names, Wide(kProgramName) + L".lnk");
    AddName(names, Wide(kProgramNameEn) + L".lnk");
    return names;
}

// The installer's own temporary copy of a file it writes: "~" + its name, beside it.
std::wstring LeftoverName(const char* name) { return L"~" + Wide(name); }

// A name the installer puts into the install folder: one of the sixteen, its
// temporary copy, or the language folder.
bool IsProductName(const std::wstring& name) {
    if (SameText(name, Wide(kLanguageFolder))) return true;
    for (const vqpayload::File& file : vqpayload::kFiles) {
        if (SameText(name, Wide(file.name)) || SameText(name, LeftoverName(file.name))) return true;
    }
    return false;
}

// Whether the install folder holds anything that the installer did not put there.
bool HoldsForeignFiles(const std::wstring& installDir) {
    for (const std::wstring& name : FolderEntries(installDir)) {
        if (IsLink(installDir + name)) return true;  // the installer makes no link
        const bool folder = IsFolder(installDir + name);
        if (!IsProductName(name) || (folder != SameText(name, Wide(kLanguageFolder)))) return true;
    }
    const std::wstring language = installDir + Wide(kLanguageFolder);
    if (IsFolder(language)) {
        for (const std::wstring& name : FolderEntries(language)) {
            if (!IsLanguageFile(name)) return true;
        }
    }
    return false;
}

// The desktop shortcuts that point at this installation's program file.
std::vector<std::wstring> OwnDesktopLinks(const Work& work) {
    std::vector<std::wstring> links;
    if (work.installDir.empty()) return links;
    const std::wstring program = work.installDir + Wide(kProgramFile);
    for (const std::wstring& folder : work.desktopDirs) {
        for (const std::wstring& name : DesktopLinkNames()) {
            if (LinkPointsAt(folder + name, program)) links.push_back(folder + name);
        }
    }
    return links;
}

// Deletes the taken program file through its handle; true when it is gone.
bool DeleteProgramFile(ProgramFile& program) {
    const bool gone = winlib::IsGone(winlib::DeleteHeldFile(program.handle));
    program.state = Take::Absent;
    return gone;
}

bool DeleteUninstallEntry() {
    winlib::RegKey entry;
    const std::wstring key = Wide(kUninstallKey);
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | NativeView(), entry.Receive());
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS || RegDeleteTreeW(entry.Get(), nullptr) != ERROR_SUCCESS) return false;
    entry.Reset();
    return RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), NativeView(), 0) == ERROR_SUCCESS;
}

}  // namespace

bool ProgramIsRunning(const std::wstring& program) { return !MainWindows(program).empty(); }

bool CloseRunningProgram(const std::wstring& program, unsigned long timeoutMs) {
    if (!ProgramIsRunning(program)) return true;
    for (HWND window : MainWindows(program)) PostMessageW(window, WM_QUIT, 0, 0);
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < timeoutMs) {
        Sleep(100);
        if (!ProgramIsRunning(program)) return true;
    }
    return false;
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
    auto identify = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
        winlib::FileHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
        return file && GetFileInformationByHandle(file.Get(), &info);
    };
    BY_HANDLE_FILE_INFORMATION first, second;
    if (!identify(a, first) || !identify(b, second)) return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

ProgramFile TakeProgramFile(const std::wstring& installDir) {
    ProgramFile program;
    winlib::DeleteOutcome failure = winlib::DeleteOutcome::KeptFailed;
    program.handle = winlib::HoldFileNoFollow(installDir + Wide(kProgramFile), failure);
    if (program.handle) program.state = Take::Held;
    else if (failure == winlib::DeleteOutcome::Missing) program.state = Take::Absent;
    else if (failure == winlib::DeleteOutcome::KeptInUse) program.state = Take::InUse;
    else program.state = Take::Refused;
    return program;
}

namespace {

// Takes one file of the product for TakenFiles; a name that holds no file is passed over.
void TakeOne(const std::wstring& path, HeldFile::Kind kind, TakenFiles& taken) {
    winlib::DeleteOutcome failure = winlib::DeleteOutcome::KeptFailed;
    winlib::FileHandle handle = winlib::HoldFileNoFollow(path, failure);
    if (handle) {
        taken.held.push_back(HeldFile{path, kind, std::move(handle)});
        return;
    }
    // Nothing there, or a folder of that name, which the installer did not make.
    if (failure == winlib::DeleteOutcome::Missing || failure == winlib::DeleteOutcome::KeptOtherKind) return;
    UntakenFile untaken;
    untaken.path = path;
    if (failure == winlib::DeleteOutcome::KeptInUse) {
        untaken.why = UntakenFile::Why::InUse;
        untaken.holders = ProgramsHolding(path);
    } else if (failure == winlib::DeleteOutcome::KeptLink) {
        untaken.why = UntakenFile::Why::Link;
    }
    taken.untaken.push_back(std::move(untaken));
}

}  // namespace

TakenFiles TakeProductFiles(const Work& work, const std::wstring& runningUninstaller) {
    TakenFiles taken;
    const std::wstring& dir = work.installDir;
    if (dir.empty()) return taken;
    const std::wstring uninstaller = dir + Wide(kUninstallerFile);
    for (const vqpayload::File& file : vqpayload::kFiles) {
        const std::wstring path = dir + Wide(file.name);
        if (SameText(Wide(file.name), Wide(kProgramFile))) continue;
        const bool isUninstaller = SameText(path, uninstaller);
        if (isUninstaller && !runningUninstaller.empty()) continue;  // it goes last, through its copy
        TakeOne(path, isUninstaller ? HeldFile::Kind::Uninstaller : HeldFile::Kind::Product, taken);
    }
    for (const vqpayload::File& file : vqpayload::kFiles) {
        TakeOne(dir + LeftoverName(file.name), HeldFile::Kind::Leftover, taken);
    }
    // Only the language files: anything else in that folder is not the installer's.
    const std::wstring language = dir + Wide(kLanguageFolder);
    if (IsFolder(language) && !IsLink(language)) {
        for (const std::wstring& name : FolderEntries(language)) {
            if (IsLanguageFile(name)) TakeOne(language + L"\\" + name, HeldFile::Kind::Language, taken);
        }
    }
    return taken;
}

bool AnythingInstalled(const Work& work, const std::wstring& ownFile) {
    if (work.entryFound) return true;
    if (!work.installDir.empty()) {
        for (const vqpayload::File& file : vqpayload::kFiles) {
            const std::wstring path = work.installDir + Wide(file.name);
            if (Exists(path) && !SameFile(path, ownFile)) return true;
            if (Exists(work.installDir + LeftoverName(file.name))) return true;
        }
        if (IsFolder(work.installDir + Wide(kLanguageFolder))) return true;
    }
    for (const std::wstring& folder : work.startMenuDirs) {
        if (IsFolder(folder)) return true;
    }
    return !OwnDesktopLinks(work).empty();
}

// The order keeps the installation removable whatever stops it, a refused
// file or a cut-off run:
//  0. Before any of this, every file is taken (TakeProgramFile,
//     TakeProductFiles): when one cannot be, nothing is removed, so that a
//     file held elsewhere never leaves half a product behind.
//  1. The packages, the library, the language files and the installer's
//     temporary copies, through the handles that hold them. The program file
//     is held from the close step on, so the program cannot start meanwhile;
//     the entry, the uninstaller and its shortcut all stay, so a run cut off
//     here is finished by starting the uninstaller again.
//  2. The program file, through the handle that holds it, then the shortcuts
//     that start the program or its website: they point at nothing now.
//  3. Only when nothing of the product is left but the uninstaller, and the
//     folder still answers: the uninstaller's shortcut, the Start-menu
//     folder, then the entry, and the uninstaller last of all, so that the
//     entry never names an uninstaller that is gone and a shortcut never
//     points at one. When something is left, these three stay for the run
//     that finishes the removal.
Report RemoveInstallation(const Work& work, ProgramFile& program, TakenFiles& taken,
                          const std::wstring& runningUninstaller) {
    Report report;
    const std::wstring& dir = work.installDir;
    const std::wstring uninstaller = dir.empty() ? std::wstring() : dir + Wide(kUninstallerFile);
    const std::vector<std::wstring> desktopLinks = OwnDesktopLinks(work);
    winlib::FileHandle heldUninstaller;

    // 1. What the program reads.
    for (HeldFile& file : taken.held) {
        if (file.kind == HeldFile::Kind::Uninstaller) {
            heldUninstaller = std::move(file.handle);
            continue;
        }
        if (!winlib::IsGone(winlib::DeleteHeldFile(file.handle))) {
            report.notRemoved.push_back(file.path);
        } else if (file.kind == HeldFile::Kind::Leftover) {
            ++report.leftoversRemoved;
        } else {
            ++report.filesRemoved;
        }
    }
    if (!dir.empty()) RemoveLanguageFolder(dir);

    // 2. The program and what starts it.
    bool programGone = dir.empty();
    if (!dir.empty()) {
        const std::wstring path = dir + Wide(kProgramFile);
        if (program.state == Take::Held && DeleteProgramFile(program)) ++report.filesRemoved;
        programGone = !Exists(path);
        if (!programGone) report.notRemoved.push_back(path);
    }
    if (programGone) {
        for (const std::wstring& link : desktopLinks) {
            if (RemoveFile(link, report)) report.desktopLinkRemoved = true;
        }
        for (const std::wstring& folder : work.startMenuDirs) {
            if (!IsFolder(folder) || IsLink(folder)) continue;
            for (const std::wstring& name : ProgramLinkNames()) {
                if (RemoveFile(folder + name, report)) report.programLinksRemoved = true;
            }
        }
    }

    // 3. The uninstaller's own traces, or all of them kept.
    if (!dir.empty() && ReachFolder(dir) == Reach::Unreachable) report.folderStoppedAnswering = true;
    const bool productLeft = !report.notRemoved.empty() || report.folderStoppedAnswering;
    if (productLeft) {
        report.uninstallerKept = Exists(uninstaller);
    } else {
        bool linksGone = true;
        for (const std::wstring& folder : work.startMenuDirs) {
            if (IsLink(folder)) winlib::DeleteEmptyFolderNoFollow(folder);
            if (!IsFolder(folder) || IsLink(folder)) continue;
            for (const std::wstring& name : UninstallLinkNames()) {
                if (RemoveFile(folder + name, report)) report.uninstallLinkRemoved = true;
                if (Exists(folder + name)) linksGone = false;
            }
            if (IsFolder(folder) && RemoveEmptyFolder(folder)) report.startMenuFolderRemoved = true;
        }
        // With no folder known, nothing tells that the product is gone: the entry stays.
        if (work.entryFound && !dir.empty() && linksGone) report.entryRemoved = DeleteUninstallEntry();
        const bool entryGone = !work.entryFound || report.entryRemoved;
        if (!uninstaller.empty() && Exists(uninstaller)) {
            if (!entryGone || !linksGone) {
                report.uninstallerKept = true;
            } else if (!runningUninstaller.empty()) {
                report.removeItselfNext = true;
            } else if (heldUninstaller) {
                if (winlib::IsGone(winlib::DeleteHeldFile(heldUninstaller))) ++report.filesRemoved;
                else report.notRemoved.push_back(uninstaller);
            } else if (RemoveFile(uninstaller, report)) {
                ++report.filesRemoved;
            }
        }
    }
    if (work.entryFound) report.entryKept = !report.entryRemoved;

    if (!dir.empty()) {
        if (!IsFolder(dir)) {
            report.installFolder = report.folderStoppedAnswering ? FolderFate::KeptProduct : FolderFate::Missing;
        } else if (HoldsForeignFiles(dir)) {
            report.installFolder = FolderFate::KeptForeign;
        } else if (FolderEntries(dir).empty()) {
            report.installFolder = RemoveEmptyFolder(dir) ? FolderFate::Removed : FolderFate::KeptProduct;
        } else if (report.removeItselfNext && FolderEntries(dir).size() == 1) {
            report.installFolder = FolderFate::LeftForLater;
        } else {
            report.installFolder = FolderFate::KeptProduct;
        }
    }
    return report;
}

}  // namespace uninstall

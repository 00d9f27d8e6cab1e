#include "Removal.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "product/Product.h"
#include "Text.h"
#include "VQPayloadTable.h"
#include "winlib/OwnedHandle.h"

namespace uninstall {

using namespace product;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes one file when it is there. A read-only, held or refused file stays
// and is recorded. True when it was removed.
bool RemoveFile(const std::wstring& path, Report& report) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (DeleteFileW(path.c_str())) return true;
    report.notRemoved.push_back(path);
    return false;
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

// The language folder holds the installer's language files (*.lng); other
// files there are not the installer's and keep the folder.
void RemoveLanguageFolder(const std::wstring& installDir, Report& report) {
    const std::wstring folder = installDir + Wide(kLanguageFolder);
    if (!IsFolder(folder)) return;
    for (const std::wstring& name : FolderEntries(folder)) {
        if (name.size() > 4 && SameText(name.substr(name.size() - 4), L".lng") &&
            RemoveFile(folder + L"\\" + name, report)) {
            ++report.filesRemoved;
        }
    }
    RemoveDirectoryW(folder.c_str());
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

std::vector<HWND> MainWindows() {
    std::vector<HWND> windows;
    EnumWindows(CollectMainWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Adds `name` unless it is there already (the two languages may share a name).
void AddName(std::vector<std::wstring>& names, const std::wstring& name) {
    for (const std::wstring& known : names) {
        if (SameText(known, name)) return;
    }
    names.push_back(name);
}

// The files the installer puts into a Start-menu folder, under both languages' names.
std::vector<std::wstring> StartMenuFileNames() {
    std::vector<std::wstring> names;
    for (const bool russian : {true, false}) {
        AddName(names, Wide(russian ? kProgramName : kProgramNameEn) + L".lnk");
        AddName(names, Wide(kUninstallLinkName.In(russian)) + L".lnk");
        AddName(names, Wide(kWebsiteLinkName.In(russian)) + L".url");
    }
    return names;
}

// The desktop shortcut's names, in the all-users desktop folder.
std::vector<std::wstring> DesktopLinkNames() {
    std::vector<std::wstring> names;
    AddName(names, Wide(kProgramName) + L".lnk");
    AddName(names, Wide(kProgramNameEn) + L".lnk");
    return names;
}

}  // namespace

bool ProgramIsRunning() {
    winlib::Handle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(kInstanceMapping).c_str()));
    return mapping.Valid() || !MainWindows().empty();
}

bool CloseRunningProgram(unsigned long timeoutMs) {
    if (!ProgramIsRunning()) return true;
    for (HWND window : MainWindows()) PostMessageW(window, WM_QUIT, 0, 0);
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < timeoutMs) {
        Sleep(100);
        if (!ProgramIsRunning()) return true;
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

bool AnythingInstalled(const Work& work, const std::wstring& ownFile) {
    if (work.entryFound) return true;
    if (!work.installDir.empty()) {
        for (const vqpayload::File& file : vqpayload::kFiles) {
            const std::wstring path = work.installDir + Wide(file.name);
            if (Exists(path) && !SameFile(path, ownFile)) return true;
        }
        if (IsFolder(work.installDir + Wide(kLanguageFolder))) return true;
    }
    for (const std::wstring& folder : work.startMenuDirs) {
        if (IsFolder(folder)) return true;
    }
    if (!work.installDir.empty()) {
        const std::wstring program = work.installDir + Wide(kProgramFile);
        for (const std::wstring& folder : work.desktopDirs) {
            for (const std::wstring& name : DesktopLinkNames()) {
                if (LinkPointsAt(folder + name, program)) return true;
            }
        }
    }
    return false;
}

Report RemoveInstallation(const Work& work, const std::wstring& keptFile, bool& folderLeftForLater) {
    Report report;
    folderLeftForLater = false;
    const std::wstring& dir = work.installDir;

    // The desktop shortcut is judged by its target, so it goes while the
    // program file is still there to compare with.
    if (!dir.empty()) {
        const std::wstring program = dir + Wide(kProgramFile);
        for (const std::wstring& folder : work.desktopDirs) {
            for (const std::wstring& name : DesktopLinkNames()) {
                const std::wstring link = folder + name;
                if (LinkPointsAt(link, program) && RemoveFile(link, report)) report.desktopLinkRemoved = true;
            }
        }
    }

    if (!dir.empty()) {
        for (const vqpayload::File& file : vqpayload::kFiles) {
            const std::wstring path = dir + Wide(file.name);
            if (!keptFile.empty() && SameText(path, keptFile)) continue;
            if (RemoveFile(path, report)) ++report.filesRemoved;
        }
        RemoveLanguageFolder(dir, report);
    }

    for (const std::wstring& folder : work.startMenuDirs) {
        if (!IsFolder(folder)) continue;
        for (const std::wstring& name : StartMenuFileNames()) {
            if (RemoveFile(folder + name, report)) report.startMenuRemoved = true;
        }
        if (RemoveDirectoryW(folder.c_str())) report.startMenuRemoved = true;
    }

    // The entry goes once the program file itself is gone.
    if (work.entryFound) {
        if (!dir.empty() && !Exists(dir + Wide(kProgramFile))) {
            winlib::RegKey entry;
            const std::wstring key = Wide(kUninstallKey);
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | NativeView(), entry.Receive()) ==
                    ERROR_SUCCESS &&
                RegDeleteTreeW(entry.Get(), nullptr) == ERROR_SUCCESS) {
                entry.Reset();
                report.entryRemoved =
                    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), NativeView(), 0) == ERROR_SUCCESS;
            }
        }
        report.entryKept = !report.entryRemoved;
    }

    if (!dir.empty()) {
        const std::vector<std::wstring> left = FolderEntries(dir);
        if (!IsFolder(dir)) {
            report.installFolder = FolderFate::Missing;
        } else if (left.empty()) {
            report.installFolder = RemoveDirectoryW(dir.c_str()) ? FolderFate::Removed : FolderFate::Kept;
        } else if (left.size() == 1 && !keptFile.empty() && SameText(dir + left[0], keptFile)) {
            folderLeftForLater = true;
        } else {
            report.installFolder = FolderFate::Kept;
        }
    }
    return report;
}

}  // namespace uninstall

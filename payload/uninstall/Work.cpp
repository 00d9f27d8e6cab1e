#include "Work.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "product/Product.h"
#include "product/RegistryView.h"
#include "Text.h"
#include "winlib/OwnedHandle.h"
#include "winlib/SafeDelete.h"

namespace uninstall {

using namespace product;

namespace {

bool IsDriveForm(const std::wstring& path) {
    return path.size() >= 2 && path[1] == L':' &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

// "C:" or "\\server\share" (no further part) for a path in full form.
bool IsRootForm(const std::wstring& path) {
    if (IsDriveForm(path)) return path.size() <= 3;
    if (path.rfind(L"\\\\", 0) != 0) return false;
    const size_t shareStart = path.find(L'\\', 2);
    return shareStart == std::wstring::npos || path.find(L'\\', shareStart + 1) == std::wstring::npos;
}

std::wstring FullPath(const std::wstring& path) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (size == 0) return std::wstring();
        if (size < buffer.size()) return std::wstring(buffer.data(), size);
        buffer.resize(size + 1);
    }
}

std::wstring ShellFolderPath(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return std::wstring();
    return WithoutBackslash(path);
}

// A string value of an open key; empty when it is missing or no text.
std::wstring ReadText(HKEY key, const wchar_t* name, bool* present = nullptr) {
    if (present) *present = false;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::wstring();
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::wstring();
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
        return std::wstring();
    }
    if (present) *present = true;
    std::wstring text(buffer.data());
    if (type == REG_EXPAND_SZ) {
        std::vector<wchar_t> expanded(32768);
        const DWORD length = ExpandEnvironmentStringsW(text.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
        text = length > 0 && length <= expanded.size() ? std::wstring(expanded.data()) : std::wstring();
    }
    return text;
}

std::wstring ReadRegistryText(HKEY root, const std::wstring& key, const wchar_t* name) {
    winlib::RegKey open;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | NativeView(), open.Receive()) != ERROR_SUCCESS) {
        return std::wstring();
    }
    return ReadText(open.Get(), name);
}

void AddFolder(std::vector<std::wstring>& folders, const std::wstring& folder) {
    const std::wstring path = WithBackslash(folder);
    for (const std::wstring& known : folders) {
        if (SameText(known, path)) return;
    }
    folders.push_back(path);
}

// A shell folder the installer may have used: full and below a root.
bool IsPlainFullFolder(const std::wstring& path) {
    const std::wstring trimmed = WithoutBackslash(path);
    return !trimmed.empty() && SameText(WithoutBackslash(FullPath(trimmed)), trimmed) && !IsRootForm(trimmed);
}

// Strictly below the user's profile folder, in the path's own form and in its
// long form. The profile's place is the system's record, which the user
// cannot change.
bool InsideUserProfile(const std::wstring& folder) {
    const std::wstring profile = ShellFolderPath(CSIDL_PROFILE);
    if (profile.empty()) return false;
    const std::wstring path = WithoutBackslash(folder);
    for (const std::wstring& form : {path, WithoutBackslash(winlib::LongPathForm(path))}) {
        if (!SameOrInside(form, profile) || SameText(form, profile)) return false;
    }
    return true;
}

}  // namespace

unsigned long NativeView() {
    // Like the installer's, this program's manifest has no compatibility
    // section, so both are told the same version.
    static const unsigned long view = [] {
        OSVERSIONINFOEXW version = {};
        version.dwOSVersionInfoSize = sizeof(version);
        const bool extended = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)) != FALSE;
        SYSTEM_INFO system = {};
        GetNativeSystemInfo(&system);
        const product::WindowsSeen seen = {version.dwPlatformId == VER_PLATFORM_WIN32_NT, extended,
                                           version.dwMajorVersion, system.wProcessorArchitecture};
        return product::EntryIn64BitView(seen) ? static_cast<unsigned long>(KEY_WOW64_64KEY) : 0ul;
    }();
    return view;
}

namespace {

bool IsNotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The folder above `path` ("C:\\a" for "C:\\a\\b"), the root keeping its "\\"; empty above a root.
std::wstring ParentOf(const std::wstring& path) {
    const std::wstring trimmed = WithoutBackslash(path);
    if (IsRootForm(trimmed)) return std::wstring();
    const size_t last = trimmed.rfind(L'\\');
    if (last == std::wstring::npos) return std::wstring();
    const std::wstring parent = trimmed.substr(0, last);
    return IsRootForm(parent) ? WithBackslash(parent) : parent;
}

}  // namespace

Reach ReachFolder(const std::wstring& folder) {
    const std::wstring path = WithoutBackslash(folder);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Reach::Absent;
        // Its attributes come from its parent: whether it can be read shows when it is listed.
        WIN32_FIND_DATAW entry;
        winlib::FindHandle find(FindFirstFileW((WithBackslash(path) + L"*").c_str(), &entry));
        return find || GetLastError() == ERROR_FILE_NOT_FOUND ? Reach::Present : Reach::Unreachable;
    }
    if (!IsNotFound(GetLastError())) return Reach::Unreachable;
    // A drive that is gone says "not found" too: the nearest folder above that
    // answers tells that the volume is there.
    for (std::wstring above = ParentOf(path); !above.empty(); above = ParentOf(above)) {
        if (GetFileAttributesW(above.c_str()) != INVALID_FILE_ATTRIBUTES) return Reach::Absent;
        if (!IsNotFound(GetLastError())) return Reach::Unreachable;
    }
    return Reach::Unreachable;
}

FolderVerdict CheckInstallFolder(const std::wstring& folder, const std::vector<std::wstring>& guarded,
                                 const std::wstring& windowsFolder) {
    if (folder.empty()) return FolderVerdict::Missing;
    // A root keeps its "\" ("C:\"); any other folder is compared without it.
    const std::wstring path = folder.size() == 3 && IsDriveForm(folder) ? folder : WithoutBackslash(folder);
    if (path.empty()) return FolderVerdict::NotAbsolute;
    const bool uncForm = path.rfind(L"\\\\", 0) == 0 && path.rfind(L"\\\\?\\", 0) != 0 &&
                         path.rfind(L"\\\\.\\", 0) != 0;
    const bool driveForm = IsDriveForm(path) && path.size() >= 3 && path[2] == L'\\';
    if (!uncForm && !driveForm) return FolderVerdict::NotAbsolute;
    // The plain form: what the system makes of it is the same text.
    const std::wstring full = FullPath(path);
    if (!SameText(full.size() == 3 ? full : WithoutBackslash(full), path)) return FolderVerdict::NotAbsolute;
    if (IsRootForm(WithoutBackslash(path))) return FolderVerdict::DriveRoot;
    // Compared in both forms: a short name is the same folder as its long one.
    for (const std::wstring& form : {path, WithoutBackslash(winlib::LongPathForm(path))}) {
        if (SameOrInside(form, WithoutBackslash(windowsFolder))) return FolderVerdict::SystemFolder;
        for (const std::wstring& g : guarded) {
            if (!g.empty() && SameOrInside(WithoutBackslash(g), form)) return FolderVerdict::SystemFolder;
        }
    }
    return FolderVerdict::Usable;
}

std::wstring WindowsFolder() {
    wchar_t path[MAX_PATH] = {};
    const UINT size = GetSystemWindowsDirectoryW(path, MAX_PATH);
    return size > 0 && size < MAX_PATH ? WithoutBackslash(path) : std::wstring();
}

std::vector<std::wstring> GuardedFolders() {
    std::vector<std::wstring> folders;
    const int csidls[] = {CSIDL_WINDOWS,          CSIDL_SYSTEM,           CSIDL_PROGRAM_FILES,
                          CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86,
                          CSIDL_COMMON_APPDATA,   CSIDL_PROFILE,          CSIDL_APPDATA,
                          CSIDL_LOCAL_APPDATA,    CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY,
                          CSIDL_PERSONAL,         CSIDL_COMMON_DOCUMENTS, CSIDL_STARTMENU,
                          CSIDL_COMMON_STARTMENU, CSIDL_PROGRAMS,         CSIDL_COMMON_PROGRAMS};
    for (int csidl : csidls) {
        const std::wstring path = ShellFolderPath(csidl);
        if (!path.empty()) folders.push_back(path);
    }
    // The native Program Files folders, which a 32-bit program's shell folders do not name.
    const std::wstring currentVersion = L"Software\\Microsoft\\Windows\\CurrentVersion";
    for (const wchar_t* name : {L"ProgramFilesDir", L"ProgramFilesDir (x86)", L"ProgramW6432Dir", L"CommonFilesDir"}) {
        const std::wstring path = WithoutBackslash(ReadRegistryText(HKEY_LOCAL_MACHINE, currentVersion, name));
        if (!path.empty()) folders.push_back(path);
    }
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD size = GetTempPathW(MAX_PATH + 1, temp);
    if (size > 0 && size <= MAX_PATH) folders.push_back(WithoutBackslash(temp));
    return folders;
}

Work FindWork(const std::wstring& ownFolder) {
    Work work;
    const std::vector<std::wstring> guarded = GuardedFolders();
    const std::wstring windows = WindowsFolder();

    std::wstring recorded;
    bool recordedPresent = false;
    {
        winlib::RegKey entry;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(kUninstallKey).c_str(), 0, KEY_READ | NativeView(),
                          entry.Receive()) == ERROR_SUCCESS) {
            work.entryFound = true;
            recorded = ReadText(entry.Get(), L"InstallLocation", &recordedPresent);
        }
    }
    if (recordedPresent) {
        const FolderVerdict verdict = CheckInstallFolder(recorded, guarded, windows);
        if (verdict == FolderVerdict::Usable) {
            work.installDir = WithBackslash(WithoutBackslash(recorded));
        } else if (verdict != FolderVerdict::Missing) {
            work.refusedFolder = recorded;
            work.refusedWhy = verdict;
        }
    }
    if (work.installDir.empty() && CheckInstallFolder(ownFolder, guarded, windows) == FolderVerdict::Usable) {
        work.installDir = WithBackslash(WithoutBackslash(ownFolder));
    }

    // The installer takes the programs and desktop folders from the registry's
    // shell folders; the shell's own answer is asked as well.
    const std::wstring shellFolders = Wide(kShellFoldersKey);
    // The user's own programs folder comes from where the user can write (the
    // user's registry, which the shell reads too): it is used only inside the
    // user's profile, so that a value naming another place (C:\ProgramData,
    // the Windows folder) cannot have this program delete there with
    // administrator rights.
    const struct {
        std::wstring folder;
        bool users;
    } programs[] = {{ReadRegistryText(HKEY_LOCAL_MACHINE, shellFolders, L"Common Programs"), false},
                    {ReadRegistryText(HKEY_CURRENT_USER, shellFolders, L"Programs"), true},
                    {ShellFolderPath(CSIDL_COMMON_PROGRAMS), false},
                    {ShellFolderPath(CSIDL_PROGRAMS), true}};
    for (const auto& [folder, users] : programs) {
        if (!IsPlainFullFolder(folder) || (users && !InsideUserProfile(folder))) continue;
        for (const char* name : {kProgramName, kProgramNameEn}) AddFolder(work.startMenuDirs, WithBackslash(folder) + Wide(name));
    }
    for (const std::wstring& folder : {ReadRegistryText(HKEY_LOCAL_MACHINE, shellFolders, L"Common Desktop"),
                                       ShellFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY)}) {
        if (IsPlainFullFolder(folder)) AddFolder(work.desktopDirs, folder);
    }
    return work;
}

}  // namespace uninstall

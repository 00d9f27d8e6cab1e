#include "SelfRemoval.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "product/Product.h"
#include "Text.h"
#include "Work.h"
#include "winlib/OwnedHandle.h"

namespace uninstall {

using namespace product;

namespace {

// A new folder below the temporary folder, made by this call: nothing that
// another user or program put there lies beside the copy.
std::wstring MakeFreshTempFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD size = GetTempPathW(MAX_PATH + 1, temp);
    if (size == 0 || size > MAX_PATH) return std::wstring();
    const std::wstring base = WithBackslash(temp) + L"vq-uninstall-" + Number(GetCurrentProcessId()) + L"-";
    for (unsigned long attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = base + Number(GetTickCount() + attempt);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return WithBackslash(folder);
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::wstring();
    }
    return std::wstring();
}

std::wstring ProcessImage(HANDLE process) {
    wchar_t path[32768] = {};
    DWORD size = 32768;
    return QueryFullProcessImageNameW(process, 0, path, &size) ? std::wstring(path, size) : std::wstring();
}

}  // namespace

std::wstring OwnFile() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0) return std::wstring();
        if (size < path.size()) return std::wstring(path.data(), size);
        path.resize(path.size() * 2);
    }
}

bool StartFinishingCopy(const std::wstring& ownFile, bool removeFolder) {
    const std::wstring folder = MakeFreshTempFolder();
    if (folder.empty()) return false;
    const std::wstring copy = folder + Wide(kUninstallerFile);
    if (!CopyFileW(ownFile.c_str(), copy.c_str(), TRUE)) {
        RemoveDirectoryW(folder.c_str());
        return false;
    }
    // The copy learns which process to wait for, and its file, from a handle
    // to this process that it inherits: no path travels on its command line.
    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
        DeleteFileW(copy.c_str());
        RemoveDirectoryW(folder.c_str());
        return false;
    }
    const winlib::Handle inherited(self);
    std::wstring commandLine = L"\"" + copy + L"\" " + kFinishSwitch + L" " +
                               Number(static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(self))) +
                               (removeFolder ? L" folder" : L"");
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // Started in its own folder: no process of ours keeps the install folder as its current folder.
    if (!CreateProcessW(copy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
        DeleteFileW(copy.c_str());
        RemoveDirectoryW(folder.c_str());
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetCurrentDirectoryW(folder.c_str());
    return true;
}

int FinishRemoval(const std::wstring& arguments) {
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(arguments.c_str(), &end, 10);
    const bool removeFolder = end && std::wcsstr(end, L"folder") != nullptr;
    const HANDLE original = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value));
    const std::wstring originalFile = ProcessImage(original);
    const std::wstring ownFile = OwnFile();
    // Only an uninstaller's file other than this copy is deleted.
    if (originalFile.empty() || !SameText(NameOf(originalFile), Wide(kUninstallerFile)) ||
        SameText(originalFile, ownFile)) {
        return 1;
    }
    WaitForSingleObject(original, INFINITE);
    CloseHandle(original);

    // The system may hold the ended program's file for a moment.
    bool deleted = false;
    for (int attempt = 0; attempt < 50 && !(deleted = DeleteFileW(originalFile.c_str())); ++attempt) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) break;
        Sleep(100);
    }
    const std::wstring folder = WithoutBackslash(FolderOf(originalFile));
    if (deleted && removeFolder &&
        CheckInstallFolder(folder, GuardedFolders(), WindowsFolder()) == FolderVerdict::Usable) {
        RemoveDirectoryW(folder.c_str());
    }

    // This copy and its folder go at the next start of Windows, in that order.
    const std::wstring ownFolder = WithoutBackslash(FolderOf(ownFile));
    SetCurrentDirectoryW(WindowsFolder().c_str());
    MoveFileExW(ownFile.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExW(ownFolder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return deleted ? 0 : 1;
}

}  // namespace uninstall

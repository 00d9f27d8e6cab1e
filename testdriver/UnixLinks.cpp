#include "UnixLinks.h"

#include <windows.h>

namespace testdriver {

std::string UnixPathOf(const std::wstring& windowsPath) {
    // Only a full path of a drive: a relative one would name a place that
    // depends on the current folder.
    if (windowsPath.size() < 4 || windowsPath[1] != L':' || windowsPath[2] != L'\\') return std::string();
    using UnixFileName = char*(__cdecl*)(const wchar_t*);
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixFileName) return std::string();
    char* path = unixFileName(windowsPath.c_str());
    if (!path) return std::string();
    std::string result = path;
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}

namespace {

std::wstring Quoted(const std::string& text) {
    std::wstring out = L"\"";
    for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out + L"\"";
}

// Runs a program of the machine and waits for it to end.
bool RunUnixProgram(const wchar_t* program, std::wstring commandLine) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // Wine starts a Unix program given by its Windows path on drive Z:.
    if (!CreateProcessW(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    // Wine hands the program to the machine and does not wait for it: its
    // exit code does not come through either. Callers wait for its effect.
    // For a program of the machine Wine 8 answers with no process handle and
    // a thread handle that is whatever its stack held (seen: an address):
    // where that is the value of one of our handles, closing it closes that
    // handle behind its owner's back (a held file let go, the registry's
    // cached root key gone). Only the handles of a real process are ours.
    if (process.hProcess) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return true;
}

}  // namespace

bool RemoveTreeFromUnix(const std::wstring& folder) {
    const std::string unixFolder = UnixPathOf(folder);
    if (unixFolder.size() < 2 || unixFolder[0] != '/') return false;
    // A link whose target is gone shows to no Windows program; it is removed
    // all the same, and then there is nothing to wait for.
    const bool visible = GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!RunUnixProgram(L"Z:\\bin\\rm", L"/bin/rm -rf -- " + Quoted(unixFolder))) return false;
    if (!visible) {
        Sleep(200);
        return true;
    }
    for (int attempt = 0; attempt < 250; ++attempt) {
        if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
        Sleep(20);
    }
    return false;
}

bool PlantUnixLink(const std::wstring& link, const std::wstring& target) {
    const std::string unixLink = UnixPathOf(link);
    const std::string unixTarget = UnixPathOf(target);
    if (unixLink.empty() || unixTarget.empty()) return false;
    if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    if (!RunUnixProgram(L"Z:\\bin\\ln", L"/bin/ln -s -- " + Quoted(unixTarget) + L" " + Quoted(unixLink))) {
        return false;
    }
    // The link appears when `ln` has run.
    for (int attempt = 0; attempt < 50; ++attempt) {
        WIN32_FIND_DATAW found;
        const HANDLE find = FindFirstFileW(link.c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            FindClose(find);
            return true;
        }
        Sleep(20);
    }
    return false;
}

}  // namespace testdriver

#include "Holders.h"

#include <windows.h>
#include <restartmanager.h>

#include "Text.h"

namespace uninstall {

namespace {

using StartSession = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
using RegisterResources = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
using GetList = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, LPDWORD);
using EndSession = DWORD(WINAPI*)(DWORD);

struct RestartManager {
    StartSession start = nullptr;
    RegisterResources registerResources = nullptr;
    GetList getList = nullptr;
    EndSession end = nullptr;
    bool Usable() const { return start && registerResources && getList && end; }
};

template <typename Call>
Call Find(HMODULE module, const char* name) {
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loaded once, from the system folder only: never by a bare name, which the
// program's own folder could answer.
const RestartManager& Loaded() {
    static const RestartManager manager = [] {
        RestartManager found;
        wchar_t system[MAX_PATH] = {};
        const UINT size = GetSystemDirectoryW(system, MAX_PATH);
        if (size == 0 || size >= MAX_PATH) return found;
        const std::wstring path = WithBackslash(system) + L"rstrtmgr.dll";
        // Its own dependencies from the system folder too; where the system
        // lacks that flag, from the library's own folder, the system folder.
        HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module) module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!module) return found;  // kept for the life of the process
        found.start = Find<StartSession>(module, "RmStartSession");
        found.registerResources = Find<RegisterResources>(module, "RmRegisterResources");
        found.getList = Find<GetList>(module, "RmGetList");
        found.end = Find<EndSession>(module, "RmEndSession");
        return found;
    }();
    return manager;
}

void AddOnce(std::vector<std::wstring>& names, const std::wstring& name) {
    if (name.empty()) return;
    for (const std::wstring& known : names) {
        if (SameText(known, name)) return;
    }
    names.push_back(name);
}

}  // namespace

std::vector<std::wstring> ProgramsHolding(const std::wstring& path) {
    std::vector<std::wstring> names;
    const RestartManager& manager = Loaded();
    if (!manager.Usable()) return names;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (manager.start(&session, 0, key) != ERROR_SUCCESS) return names;
    LPCWSTR files[] = {path.c_str()};
    if (manager.registerResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        std::vector<RM_PROCESS_INFO> processes(4);
        // The list may grow between the two calls.
        for (int attempt = 0; attempt < 3; ++attempt) {
            UINT needed = 0;
            UINT count = static_cast<UINT>(processes.size());
            DWORD reasons = 0;
            const DWORD result = manager.getList(session, &needed, &count, processes.data(), &reasons);
            if (result == ERROR_MORE_DATA) {
                processes.resize(needed + 4);
                continue;
            }
            if (result == ERROR_SUCCESS) {
                for (UINT i = 0; i < count && i < processes.size(); ++i) {
                    processes[i].strAppName[CCH_RM_MAX_APP_NAME] = L'\0';
                    AddOnce(names, processes[i].strAppName);
                }
            }
            break;
        }
    }
    manager.end(session);
    return names;
}

}  // namespace uninstall

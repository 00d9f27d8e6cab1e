#include "winlib/CommonControls.h"

#include <commctrl.h>

#include <vector>

#include "CommonControlsManifest.h"

namespace winlib {

namespace {

// The Windows folder with a final "\", empty when the system names none.
std::vector<wchar_t> WindowsFolder() {
    std::vector<wchar_t> folder(MAX_PATH + 1);
    const UINT length = GetSystemWindowsDirectoryW(folder.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    folder.resize(length);
    if (folder.back() != L'\\') folder.push_back(L'\\');
    return folder;
}

bool StartsWith(PCWSTR path, const std::vector<wchar_t>& folder) {
    if (!path || folder.empty()) return false;
    // The system's own forms of a full path: \??\C:\... and \\?\C:\...
    if ((path[0] == L'\\' && path[1] == L'?' && path[2] == L'?' && path[3] == L'\\') ||
        (path[0] == L'\\' && path[1] == L'\\' && path[2] == L'?' && path[3] == L'\\')) {
        path += 4;
    }
    const int length = lstrlenW(path);
    return length >= static_cast<int>(folder.size()) &&
           CompareStringOrdinal(path, static_cast<int>(folder.size()), folder.data(), static_cast<int>(folder.size()),
                                TRUE) == CSTR_EQUAL;
}

// Every assembly the context binds, besides its root (the installer's own
// resource), must have its manifest and its files below the Windows folder:
// the system's assembly store, not a ".local" folder or the program's own.
bool AssembliesFromTheSystem(HANDLE context) {
    const std::vector<wchar_t> windows = WindowsFolder();
    if (windows.empty()) return false;
    SIZE_T needed = 0;
    QueryActCtxW(0, context, nullptr, ActivationContextDetailedInformation, nullptr, 0, &needed);
    if (needed < sizeof(ACTIVATION_CONTEXT_DETAILED_INFORMATION)) return false;
    std::vector<BYTE> whole(needed, 0);
    if (!QueryActCtxW(0, context, nullptr, ActivationContextDetailedInformation, whole.data(), needed, &needed)) {
        return false;
    }
    const DWORD count = reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(whole.data())->ulAssemblyCount;
    std::vector<BYTE> buffer;
    for (DWORD index = 2; index <= count; ++index) {
        needed = 0;
        QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext, nullptr, 0, &needed);
        if (needed < sizeof(ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION)) return false;
        buffer.assign(needed, 0);
        if (!QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext, buffer.data(), needed,
                          &needed)) {
            return false;
        }
        const auto* assembly = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
        // A manifest the system names no file for came from no folder of anyone's.
        const PCWSTR manifest = assembly->lpAssemblyManifestPath;
        if (manifest && manifest[0] && !StartsWith(manifest, windows)) return false;
        if (assembly->lpAssemblyDirectoryName && assembly->ulAssemblyDirectoryNameLength &&
            assembly->lpAssemblyDirectoryName[0] && assembly->lpAssemblyDirectoryName[1] == L':' &&
            !StartsWith(assembly->lpAssemblyDirectoryName, windows)) {
            return false;
        }
    }
    return count >= 2;  // the root and common controls
}

using InitialiseCall = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
InitialiseCall initialiseControls = nullptr;
INIT_ONCE loadOnce = INIT_ONCE_STATIC_INIT;

// By name: under the context the system's assembly store answers, and
// without it the search is the system folder's alone. Kept loaded.
BOOL CALLBACK LoadCommonControls(PINIT_ONCE, PVOID, PVOID*) {
    if (const HMODULE library = LoadLibraryW(L"comctl32.dll")) {
        initialiseControls =
            reinterpret_cast<InitialiseCall>(reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));
    }
    return TRUE;
}

}  // namespace

bool EnterCommonControls6() {
    wchar_t system[MAX_PATH + 16] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    // The assembly folder, where private assemblies are looked for, and the
    // application's name, which the system otherwise takes from the
    // program's own file in its folder (Wine takes it as the application's
    // folder), both name the system folder: nothing is looked up beside the
    // program.
    system[length] = L'\\';
    ACTCTXW request = {};
    request.cbSize = sizeof(request);
    request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID |
                      ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID | ACTCTX_FLAG_APPLICATION_NAME_VALID;
    request.hModule = GetModuleHandleW(nullptr);
    request.lpResourceName = MAKEINTRESOURCEW(COMMON_CONTROLS_MANIFEST_ID);
    request.lpAssemblyDirectory = system;
    request.lpApplicationName = system;
    const HANDLE context = CreateActCtxW(&request);
    if (context == INVALID_HANDLE_VALUE) return false;
    ULONG_PTR cookie = 0;
    if (!AssembliesFromTheSystem(context) || !ActivateActCtx(context, &cookie)) {
        ReleaseActCtx(context);
        return false;
    }
    // Active, and held, until the process ends; the library loaded under it.
    InitOnceExecuteOnce(&loadOnce, LoadCommonControls, nullptr, nullptr);
    return true;
}

void InitCommonControlsOf(DWORD classes) {
    InitOnceExecuteOnce(&loadOnce, LoadCommonControls, nullptr, nullptr);
    if (!initialiseControls) return;
    const INITCOMMONCONTROLSEX init = {sizeof(init), classes};
    initialiseControls(&init);
}

}  // namespace winlib

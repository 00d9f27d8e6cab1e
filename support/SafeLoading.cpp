#include "SafeLoading.h"

#include <windows.h>

#include "winlib/ProcessMitigation.h"

namespace vq {

namespace {

// The image's load-configuration structure, 32-bit form, up to the security
// cookie: the classic size, which leaves the SafeSEH table fields out, so
// exception handlers are checked as in an image without one. Only the
// dependent-load flags are set.
struct LoadConfig32 {
    uint32_t size;
    uint32_t timeDateStamp;
    uint16_t majorVersion;
    uint16_t minorVersion;
    uint32_t globalFlagsClear;
    uint32_t globalFlagsSet;
    uint32_t criticalSectionDefaultTimeout;
    uint32_t deCommitFreeBlockThreshold;
    uint32_t deCommitTotalFreeThreshold;
    uint32_t lockPrefixTable;
    uint32_t maximumAllocationSize;
    uint32_t virtualMemoryThreshold;
    uint32_t processHeapFlags;
    uint32_t processAffinityMask;
    uint16_t csdVersion;
    uint16_t dependentLoadFlags;
    uint32_t editList;
    uint32_t securityCookie;
};
static_assert(sizeof(LoadConfig32) == kLoadConfigSize, "the classic 32-bit size");
static_assert(offsetof(LoadConfig32, dependentLoadFlags) == kDependentLoadFlagsOffset, "field place");

}  // namespace

// The name under which linkers look for the structure.
extern "C" __attribute__((used)) const LoadConfig32 _load_config_used = {
    kLoadConfigSize, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kDependentLoadFlags, 0, 0};

extern "C" __attribute__((used)) const volatile LoadConfigLocator VQLoadConfigLocator = {
    {'V', 'Q', 'S', 'E', 'T', 'U', 'P', '-', 'L', 'O', 'A', 'D', 'C', 'F', 'G', '1'}, &_load_config_used};

// The theme, desktop window manager, property system, text shaping, imaging
// and profile libraries that the shell, common controls and the system's
// dialogs load by bare name, none of them a known DLL: one text of names
// without their ".dll", each ended by a NUL (kept short: the installer's own
// size is part of its overhead over the payload).
constexpr char kPreloadedLibraries[] =
    "uxtheme\0dwmapi\0propsys\0usp10\0msimg32\0version\0cryptbase\0profapi\0userenv\0windowscodecs\0";

void RestrictDllSearch() {
    // Read once, so that the linker keeps the locator and the structure it names.
    (void)VQLoadConfigLocator.magic[0];
    // Junctions that a non-administrator made are not followed, where the system can tell.
    winlib::EnforceRedirectionTrust();

    using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDirectories = reinterpret_cast<SetDefaultDllDirectoriesCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    const bool systemOnly = setDefaultDirectories && setDefaultDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryA("");  // the current folder out of the search

    wchar_t path[MAX_PATH + 32];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    path[length] = L'\\';
    // Where the search is not narrowed, a library's own dependencies are
    // searched from its folder first.
    const DWORD flags = systemOnly ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH;
    for (const char* name = kPreloadedLibraries; *name; ++name) {
        wchar_t* out = path + length + 1;
        while (*name) *out++ = static_cast<wchar_t>(*name++);
        lstrcpyW(out, L".dll");
        // Kept for the life of the process: a later load by name finds this copy.
        LoadLibraryExW(path, nullptr, flags);
    }
}

}  // namespace vq

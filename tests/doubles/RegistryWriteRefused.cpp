// Test double: the registry refuses the value "InstallLocation" (as a registry
// without write rights would), every other value is written.
#include <cwchar>

#include "winlib/RegistryAccessor.h"

namespace winlib {

LONG RegistryStoreValue(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size) {
    if (std::wcscmp(name, L"InstallLocation") == 0) return ERROR_ACCESS_DENIED;
    return RegSetValueExW(key, name, 0, type, data, size);
}

}  // namespace winlib

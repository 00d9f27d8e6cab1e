// Test double: the registry refuses the value "InstallLocation" (as a registry
// without write rights would), every other value is written.
#include <cstring>

#include "winlib/RegistryAccessor.h"

namespace winlib {

LONG RegistryStoreValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) {
    if (std::strcmp(name, "InstallLocation") == 0) return ERROR_ACCESS_DENIED;
    return RegSetValueExA(key, name, 0, type, data, size);
}

}  // namespace winlib

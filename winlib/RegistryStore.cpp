#include "RegistryAccessor.h"

namespace winlib {

LONG RegistryStoreValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) {
    return RegSetValueExA(key, name, 0, type, data, size);
}

}  // namespace winlib

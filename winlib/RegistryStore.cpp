/*
 * Passes one value to RegSetValueExW and returns its error code unchanged.
 */
#include "RegistryAccessor.h"

namespace winlib {

LONG RegistryStoreValue(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size) {
    return RegSetValueExW(key, name, 0, type, data, size);
}

}  // namespace winlib

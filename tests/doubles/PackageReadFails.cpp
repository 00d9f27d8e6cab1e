// Double of the package read: the medium goes away once the check has read
// the start of the file. Every read from 64 KiB on fails, as a read of a
// removed disk or a dropped share does; both threads of the check meet it.
#include "support/PackageFile.h"

namespace vq {

bool ReadPackageBytes(HANDLE file, uint64_t offset, uint8_t* buffer, DWORD size, DWORD& read) {
    read = 0;
    if (offset >= 64 * 1024) {
        SetLastError(ERROR_NOT_READY);
        return false;
    }
    OVERLAPPED position = {};
    position.Offset = static_cast<DWORD>(offset);
    return ReadFile(file, buffer, size, &read, &position) != FALSE;
}

}  // namespace vq

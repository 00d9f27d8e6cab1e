#include "support/PackageFile.h"

namespace vq {

bool ReadPackageBytes(HANDLE file, uint64_t offset, uint8_t* buffer, DWORD size, DWORD& read) {
    read = 0;
    while (read < size) {
        const uint64_t at = offset + read;
        OVERLAPPED position = {};
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!ReadFile(file, buffer + read, size - read, &got, &position)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return false;
        }
        if (got == 0) break;
        read += got;
    }
    return true;
}

}  // namespace vq

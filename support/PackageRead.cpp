#include "support/PackageFile.h"

namespace vq {

bool ReadPackageBytes(HANDLE file, uint64_t offset, uint8_t* buffer, DWORD size, DWORD& read) {
    // The file pointer is set and the reads are plain: a read at an offset
    // given in an OVERLAPPED costs Wine far more a call than a sequential one.
    read = 0;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return false;
    while (read < size) {
        DWORD got = 0;
        if (!ReadFile(file, buffer + read, size - read, &got, nullptr)) return false;
        if (got == 0) break;
        read += got;
    }
    return true;
}

}  // namespace vq

#include "BenchSupport.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "support/PackageDigest.h"

namespace bench {

double NowMs() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// The plain read: 1 MiB chunks, one byte touched per page so it cannot be skipped.
unsigned long long PlainRead(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    std::vector<unsigned char> buffer(1u << 20);
    unsigned long long sum = 0;
    DWORD read = 0;
    while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0) {
        for (DWORD i = 0; i < read; i += 4096) sum += buffer[i];
    }
    CloseHandle(file);
    return sum;
}

// Where the build stamped the file: the record found by its magic.
bool FindStamp(const std::string& path, unsigned& offset, unsigned& covered, unsigned& digest) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const std::string magic(vq::kIntegrityStampMagic, sizeof(vq::kIntegrityStampMagic));
    std::vector<char> block(1u << 20);
    std::string window;
    unsigned long long base = 0;
    bool found = false;
    size_t n;
    while (!found && (n = std::fread(block.data(), 1, block.size(), f)) > 0) {
        window.append(block.data(), n);
        const size_t at = window.find(magic);
        if (at != std::string::npos && at + sizeof(vq::IntegrityStampRecord) <= window.size()) {
            offset = static_cast<unsigned>(base + at);
            std::memcpy(&covered, &window[at + vq::kStampValueOffset], 4);
            std::memcpy(&digest, &window[at + vq::kStampValueOffset + 4], 4);
            found = true;
        } else if (window.size() > 64) {
            base += window.size() - 64;
            window.erase(0, window.size() - 64);
        }
    }
    std::fclose(f);
    return found;
}

}  // namespace bench

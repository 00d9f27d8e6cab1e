// Our integrity check on a built installer beside a plain read of the same
// file, one round per call (run by tools/bench-peer.sh); the file is read once
// first, as before every timed run of the benchmark. Appends to RESULTS:
//   check.read MS   check.ours MS
//   vq_bench_peer_check RESULTS INSTALLER.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/PackageDigest.h"
#include "driver/VQSetupIni.h"

namespace {

double NowMs() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// The plain read: 1 MiB chunks, one byte touched per page so it cannot be skipped.
unsigned long long PlainRead(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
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
bool FindStamp(const char* path, unsigned& offset, unsigned& covered, unsigned& digest) {
    FILE* f = std::fopen(path, "rb");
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

void Record(const char* results, const char* name, const std::string& value) {
    FILE* out = std::fopen(results, "a");
    if (!out) return;
    std::fprintf(out, "%s %s\n", name, value.c_str());
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vq_bench_peer_check RESULTS INSTALLER.exe\n");
        return 2;
    }
    const char* results = argv[1];
    const char* path = argv[2];
    unsigned offset = 0, covered = 0, digest = 0;
    if (!FindStamp(path, offset, covered, digest)) {
        Record(results, "check.not_measured", "no integrity stamp in the installer");
        return 3;
    }
    PlainRead(path);
    const double t0 = NowMs();
    PlainRead(path);
    const double t1 = NowMs();
    const vq::PackageCheck result = vq::VerifyPackageFile(path, offset, covered, digest);
    const double t2 = NowMs();
    if (result != vq::PackageCheck::Intact) {
        Record(results, "check.not_measured", "the integrity check did not pass");
        return 3;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", t1 - t0);
    Record(results, "check.read", text);
    std::snprintf(text, sizeof(text), "%.1f", t2 - t1);
    Record(results, "check.ours", text);
    Record(results, "check.crc32_instruction", vq::PackageDigest::HardwareAvailable() ? "yes" : "no");
    return 0;
}

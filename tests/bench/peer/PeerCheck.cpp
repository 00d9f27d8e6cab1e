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

#include "BenchSupport.h"
#include "driver/VQSetupIni.h"
#include "support/PackageFile.h"
#include "support/PackageDigest.h"

using bench::FindStamp;
using bench::NowMs;
using bench::PlainRead;

namespace {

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
    const std::wstring widePath(path, path + std::strlen(path));  // the benchmark's paths are ASCII
    unsigned offset = 0, covered = 0, digest = 0;
    if (!FindStamp(path, offset, covered, digest)) {
        Record(results, "check.not_measured", "no integrity stamp in the installer");
        return 3;
    }
    PlainRead(path);
    const double t0 = NowMs();
    PlainRead(path);
    const double t1 = NowMs();
    const vq::PackageCheck result = vq::VerifyPackageFile(widePath.c_str(), offset, covered, digest);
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

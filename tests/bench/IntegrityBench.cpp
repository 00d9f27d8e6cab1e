// Benchmark of the integrity check: the check of a built installer against a
// plain sequential read of the same file, in the same run, several rounds.
//   vq_bench_integrity INSTALLER.exe [ROUNDS [PREPARE_ONLY_INSTALLER.exe]]
// Prints the median, minimum and maximum of each and their ratio; with a
// test build that ends after its start-up checks, also the time from its
// launch to the end of those checks, in rounds that alternate with the same
// build leaving out the binding of common controls 6 (its cost at start).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/VQSetupIni.h"
#include "support/PackageFile.h"
#include "BenchSupport.h"
#include "support/PackageDigest.h"

namespace {

double Now() { return bench::NowMs() / 1000.0; }

struct Stats {
    double median, min, max;
};
Stats Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vq_bench_integrity INSTALLER.exe [ROUNDS]\n");
        return 2;
    }
    const char* path = argv[1];
    const std::wstring widePath(path, path + std::strlen(path));  // the benchmark's paths are ASCII
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    unsigned offset = 0, covered = 0, digest = 0;
    if (!bench::FindStamp(path, offset, covered, digest)) {
        std::fprintf(stderr, "no stamp in %s\n", path);
        return 1;
    }
    bench::PlainRead(path);  // warm the cache for both
    std::vector<double> plain, check;
    for (int r = 0; r < rounds; ++r) {
        double t0 = Now();
        bench::PlainRead(path);
        double t1 = Now();
        const vq::PackageCheck result = vq::VerifyPackageFile(widePath.c_str(), offset, covered, digest);
        double t2 = Now();
        if (result != vq::PackageCheck::Intact) {
            std::fprintf(stderr, "the check did not pass\n");
            return 1;
        }
        plain.push_back(t1 - t0);
        check.push_back(t2 - t1);
    }
    const Stats p = Summarise(plain), c = Summarise(check);
    std::printf("file: %s (%.1f MiB), %d rounds, CRC32 instruction: %s\n", path, covered / 1048576.0, rounds,
                vq::PackageDigest::HardwareAvailable() ? "yes" : "no");
    std::printf("plain read        median %7.1f ms  min %7.1f  max %7.1f\n", p.median * 1e3, p.min * 1e3, p.max * 1e3);
    std::printf("integrity check   median %7.1f ms  min %7.1f  max %7.1f\n", c.median * 1e3, c.min * 1e3, c.max * 1e3);
    std::printf("ratio check/read  %.2f (goal: at most 1.25)\n", c.median / p.median);

    if (argc > 3) {
        // One launch to its end; negative when it failed.
        auto launch = [&](const char* extra) -> double {
            STARTUPINFOA si = {};
            si.cb = sizeof(si);
            PROCESS_INFORMATION pi = {};
            std::string line = std::string("\"") + argv[3] + "\"" + extra;
            const double t0 = Now();
            if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
            WaitForSingleObject(pi.hProcess, INFINITE);
            const double t1 = Now();
            DWORD code = 1;
            GetExitCodeProcess(pi.hProcess, &code);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            return code == 0 ? t1 - t0 : -1;
        };
        std::vector<double> startup, baseline;
        for (int r = 0; r < rounds; ++r) {
            const double with = launch("");
            const double without = launch(" --no-common-controls");
            if (with < 0 || without < 0) {
                std::fprintf(stderr, "the start-up checks of %s did not pass\n", argv[3]);
                return 1;
            }
            startup.push_back(with);
            baseline.push_back(without);
        }
        const Stats s = Summarise(startup), b = Summarise(baseline);
        std::printf("launch to end of start-up checks  median %7.1f ms  min %7.1f  max %7.1f\n", s.median * 1e3,
                    s.min * 1e3, s.max * 1e3);
        std::printf("the same without common controls 6 bound  median %7.1f ms  min %7.1f  max %7.1f\n",
                    b.median * 1e3, b.min * 1e3, b.max * 1e3);
        std::printf("binding common controls 6 at start  %+.1f ms (medians), ratio %.3f\n",
                    (s.median - b.median) * 1e3, s.median / b.median);
    }
    return 0;
}

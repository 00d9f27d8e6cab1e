// Benchmark of the writing of each payload file: ExtractResourceFile, as the
// installation run calls it, against CopyFileA of the same file from the
// payload folder, in one process, alternating from round to round which of
// the two goes first (the second writes while the first one's pages are
// still being written out), each into a fresh folder on the same filesystem.
//   vq_bench_write PAYLOAD WORK ROUNDS [RESULTS [FIRST_ROUND]]
// FIRST_ROUND numbers the first round (default 0), so that runs of one round
// each, one process a round, alternate too.
// Prints per file the median times and their ratio; with RESULTS, appends
// "write.copy.FILE ms" and "write.ours.FILE ms" lines for every round.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "VQPayloadTable.h"
#include "engine/SetupRim.h"

namespace {

using vqpayload::kFiles;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

unsigned long long SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void EmptyFolder(const std::string& folder) {
    for (const vqpayload::File& file : kFiles) DeleteFileA((folder + file.name).c_str());
    CreateDirectoryA(folder.c_str(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: vq_bench_write PAYLOAD WORK ROUNDS [RESULTS]\n");
        return 2;
    }
    std::string payload = argv[1], work = argv[2];
    vq::AddTrailingBackslash(payload);
    vq::AddTrailingBackslash(work);
    const int rounds = std::max(1, std::atoi(argv[3]));
    FILE* results = argc > 4 ? std::fopen(argv[4], "a") : nullptr;
    const int firstRound = argc > 5 ? std::atoi(argv[5]) : 0;
    const std::string copies = work + "copy\\", ours = work + "ours\\";
    CreateDirectoryA(work.c_str(), nullptr);
    for (const vqpayload::File& file : kFiles) bench::PlainRead(payload + file.name);

    std::vector<std::vector<double>> copyMs(std::size(kFiles)), oursMs(std::size(kFiles));
    for (int r = 0; r < rounds; ++r) {
        EmptyFolder(copies);
        EmptyFolder(ours);
        for (size_t i = 0; i < std::size(kFiles); ++i) {
            const vq::FileListEntry entry = vq::DeriveFileListEntry(kFiles[i].name, ours);
            for (int k = 0; k < 2; ++k) {
                const bool copyTurn = (k == 0) == ((firstRound + r) % 2 == 0);
                const double t0 = bench::NowMs();
                if (copyTurn) {
                    if (!CopyFileA((payload + kFiles[i].name).c_str(), (copies + kFiles[i].name).c_str(), FALSE)) {
                        std::fprintf(stderr, "copy of %s failed: %lu\n", kFiles[i].name, GetLastError());
                        return 1;
                    }
                } else {
                    vq::ExtractResourceFile(entry.ResourceName, entry.ResourceType, entry.TargetPath, true);
                }
                (copyTurn ? copyMs : oursMs)[i].push_back(bench::NowMs() - t0);
            }
            if (SizeOf(entry.TargetPath) != SizeOf(payload + kFiles[i].name)) {
                std::fprintf(stderr, "%s was not written whole\n", kFiles[i].name);
                return 1;
            }
            if (results) {
                std::fprintf(results, "write.copy.%s %.3f\nwrite.ours.%s %.3f\n", kFiles[i].name, copyMs[i].back(),
                             kFiles[i].name, oursMs[i].back());
            }
        }
    }
    if (results) std::fclose(results);
    std::printf("%-14s %10s %12s %12s %8s\n", "file", "MiB", "CopyFileA ms", "ours ms", "ours/copy");
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        const double c = Median(copyMs[i]), o = Median(oursMs[i]);
        std::printf("%-14s %10.1f %12.2f %12.2f %8.2f\n", kFiles[i].name, SizeOf(payload + kFiles[i].name) / 1048576.0, c, o,
                    c > 0 ? o / c : 0.0);
    }
    EmptyFolder(copies);
    EmptyFolder(ours);
    RemoveDirectoryA(copies.c_str());
    RemoveDirectoryA(ours.c_str());
    RemoveDirectoryA(work.c_str());
    return 0;
}

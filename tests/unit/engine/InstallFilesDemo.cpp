// Demo and benchmark program (not the product): installs the sixteen payload
// files of its own resources into a folder with InstallFiles, under the
// progress window, and prints what it took.
//   vq_install_files_demo FOLDER          install, then print figures
//   vq_install_files_demo --copy FROM TO  copy the sixteen files with CopyFileA (a baseline)
//   vq_install_files_demo --extract FOLDER  only ExtractResourceFile for each file: the
//                                         writing alone, without window and pauses
//   vq_install_files_demo --sleep         sixteen pauses of 128 ms, as the run makes them
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "driver/Commons.h"
#include "engine/SetupRim.h"
#include "VQPayloadTable.h"

namespace {

double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string WithBackslash(std::string folder) {
    vq::AddTrailingBackslash(folder);
    return folder;
}

int Copy(const std::string& from, const std::string& to) {
    const double start = Seconds();
    for (const vqpayload::File& payload : vqpayload::kFiles) {
        const std::string file = payload.name;
        if (!CopyFileA((from + file).c_str(), (to + file).c_str(), FALSE)) {
            std::printf("copy of %s failed: %lu\n", file.c_str(), GetLastError());
            return 1;
        }
    }
    std::printf("copy_seconds=%.3f\n", Seconds() - start);
    return 0;
}

int ExtractOnly(const std::string& folder) {
    CreateDirectoryA(folder.c_str(), nullptr);
    const double start = Seconds();
    for (const vqpayload::File& payload : vqpayload::kFiles) {
        const vq::FileListEntry entry = vq::DeriveFileListEntry(payload.name, folder);
        vq::ExtractResourceFile(entry.ResourceName, entry.ResourceType, entry.TargetPath, true);
    }
    std::printf("extract_seconds=%.3f\n", Seconds() - start);
    return 0;
}

int Pauses() {
    const double start = Seconds();
    for (size_t i = 0; i < std::size(vqpayload::kFiles); ++i) Sleep(128);
    std::printf("sleep_seconds=%.3f\n", Seconds() - start);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--copy") return Copy(WithBackslash(argv[2]), WithBackslash(argv[3]));
    if (argc == 3 && std::string(argv[1]) == "--extract") return ExtractOnly(WithBackslash(argv[2]));
    if (argc == 2 && std::string(argv[1]) == "--sleep") return Pauses();
    if (argc != 2) {
        std::fprintf(stderr, "usage: vq_install_files_demo FOLDER | --copy FROM TO\n");
        return 2;
    }
    vq::InitCommons();
    vq::TSetupContext& c = vq::SetupContext;
    c.ShortName = "VQuonel";
    c.ProgramName = c.ProgramNameEn = "Quonel";
    c.VersionText = "7700";
    c.InstallDir = WithBackslash(argv[1]);
    c.InstallFileList = vqpayload::kFileList;
    CreateDirectoryA(c.InstallDir.c_str(), nullptr);

    const double start = Seconds();
    const bool result = vq::InstallFiles();
    const double seconds = Seconds() - start;

    DWORD largest = 0;
    const char* const resources[][2] = {{"VQUONEL", "EXE"}, {"VQF", "PAK"}, {"UNINSTALL", "EXE"}, {"RICHED32", "DLL"}};
    for (const auto& r : resources) {
        if (HRSRC info = FindResourceA(nullptr, r[0], r[1])) largest = std::max(largest, SizeofResource(nullptr, info));
    }
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));

    std::printf("result=%s\n", result ? "true" : "false");
    std::printf("install_seconds=%.3f\n", seconds);
    std::printf("largest_resource_bytes=%lu\n", static_cast<unsigned long>(largest));
    std::printf("peak_working_set_bytes=%lu\n", static_cast<unsigned long>(memory.PeakWorkingSetSize));
    std::printf("peak_private_bytes=%lu\n", static_cast<unsigned long>(memory.PeakPagefileUsage));
    vq::DoneCommons();
    return result ? 0 : 1;
}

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
#include <string>

#include "driver/Commons.h"
#include "engine/SetupRim.h"

namespace {

const char* const kFileList =
    "VQuonel.exe;vqf.pak;vqm0.pak;vqm1.pak;vqm2.pak;vqm3.pak;vqm4.pak;vqm5.pak;"
    "vqn.pak;vqq.pak;vqrq.pak;vqs.pak;vqt.pak;vqy.pak;uninstall.exe;riched32.dll;";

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
    std::string list = kFileList;
    for (size_t end; (end = list.find(';')) != std::string::npos; list.erase(0, end + 1)) {
        const std::string file = list.substr(0, end);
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
    std::string list = kFileList;
    for (size_t end; (end = list.find(';')) != std::string::npos; list.erase(0, end + 1)) {
        const vq::FileListEntry entry = vq::DeriveFileListEntry(list.substr(0, end), folder);
        vq::ExtractResourceFile(entry.ResourceName, entry.ResourceType, entry.TargetPath, true);
    }
    std::printf("extract_seconds=%.3f\n", Seconds() - start);
    return 0;
}

int Pauses() {
    const double start = Seconds();
    for (int i = 0; i < 16; ++i) Sleep(128);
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
    c.InstallFileList = kFileList;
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

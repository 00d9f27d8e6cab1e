#include "VQSetupIni.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/Commons.h"
#include "engine/SetupRim.h"
#include "support/PackageDigest.h"
#include "winlib/OwnedHandle.h"

namespace vq {

// The build's stamping tool finds this record by its magic and writes the
// covered length and the digest of the finished file into it.
extern "C" __attribute__((used)) const volatile IntegrityStampRecord VQIntegrityStamp = {
    {'V', 'Q', 'S', 'E', 'T', 'U', 'P', '-', 'S', 'T', 'A', 'M', 'P', '-', '0', '1'}, 0, 0};

namespace {

constexpr size_t kHeadSize = 4096;
constexpr uint64_t kViewSize = 32u << 20;  // a multiple of the allocation granularity

bool ReadExactly(HANDLE file, uint8_t* buffer, DWORD size, DWORD& read) {
    read = 0;
    while (read < size) {
        DWORD got = 0;
        if (!ReadFile(file, buffer + read, size - read, &got, nullptr)) return false;
        if (got == 0) break;
        read += got;
    }
    return true;
}

// File offset of an address inside this module's image, by its section table.
bool ImageFileOffset(const volatile void* address, unsigned& fileOffset) {
    const auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const uintptr_t rva = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->SizeOfRawData) {
            fileOffset = static_cast<unsigned>(rva - section->VirtualAddress + section->PointerToRawData);
            return true;
        }
    }
    return false;
}

// Feeds the covered bytes of [begin, end) of the mapped file to `digest`,
// through views of at most kViewSize on the kViewSize grid.
bool DigestFileRange(HANDLE mapping, uint64_t begin, uint64_t end, uint64_t coveredEnd,
                     const std::vector<ByteRange>& excluded, PackageDigest& digest) {
    for (uint64_t position = begin; position < end;) {
        const uint64_t viewStart = position - position % kViewSize;
        const uint64_t viewEnd = std::min(viewStart + kViewSize, end);
        const void* view = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(viewStart >> 32),
                                         static_cast<DWORD>(viewStart), static_cast<size_t>(viewEnd - viewStart));
        if (!view) return false;
        DigestCovered(digest, static_cast<const uint8_t*>(view) + (position - viewStart),
                      static_cast<size_t>(viewEnd - position), position, coveredEnd, excluded);
        UnmapViewOfFile(view);
        position = viewEnd;
    }
    return true;
}

// The file offset before which exactly `covered` covered bytes lie.
uint64_t FileOffsetOfCovered(uint64_t covered, const std::vector<ByteRange>& excluded) {
    uint64_t offset = covered;
    for (const ByteRange& range : excluded) {
        if (range.offset < offset) offset += range.size;
    }
    return offset;
}

// The later part of a file's digest, computed on a thread of its own.
struct LaterPart {
    HANDLE mapping;
    uint64_t begin, coveredEnd;  // from begin to the end of the covered bytes
    const std::vector<ByteRange>* excluded;
    PackageDigest digest;
    bool read = false;
};

DWORD WINAPI DigestLaterPart(void* parameter) {
    auto* part = static_cast<LaterPart*>(parameter);
    part->read =
        DigestFileRange(part->mapping, part->begin, part->coveredEnd, part->coveredEnd, *part->excluded, part->digest);
    return 0;
}

unsigned ProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

}  // namespace

PackageCheck VerifyPackageFile(const std::string& path, unsigned stampOffset, unsigned coveredLength,
                               unsigned digestValue) {
    winlib::FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return PackageCheck::Unreadable;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) return PackageCheck::Unreadable;
    const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);

    uint8_t head[kHeadSize];
    DWORD headRead = 0;
    if (!ReadExactly(file.Get(), head, kHeadSize, headRead)) return PackageCheck::Unreadable;
    uint64_t coveredEnd = 0;
    std::vector<ByteRange> excluded;
    if (!CoveredLayout(head, headRead, fileSize, stampOffset, coveredEnd, excluded)) return PackageCheck::Distorted;
    if (coveredEnd != coveredLength) return PackageCheck::Distorted;

    // Mapped views in windows of bounded size: the digest reads the file's
    // pages where they are, with no copy into a buffer of our own. With more
    // than one processor the later half (from a block boundary of the covered
    // bytes) is digested on a second thread and joined to the first.
    PackageDigest digest;
    if (coveredEnd > 0) {
        winlib::Handle mapping(CreateFileMappingA(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (!mapping) return PackageCheck::Unreadable;
        uint64_t coveredBytes = coveredEnd;
        for (const ByteRange& range : excluded) coveredBytes -= range.size;
        const uint64_t firstBlocks = coveredBytes / PackageDigest::kBlockSize / 2;
        const uint64_t split =
            ProcessorCount() > 1 && firstBlocks > 0
                ? FileOffsetOfCovered(firstBlocks * PackageDigest::kBlockSize, excluded)
                : coveredEnd;
        LaterPart later{mapping.Get(), split, coveredEnd, &excluded, PackageDigest(), false};
        winlib::Handle worker(split < coveredEnd ? CreateThread(nullptr, 0, DigestLaterPart, &later, 0, nullptr)
                                                 : nullptr);
        // Without a second thread, one pass over the whole.
        const bool firstRead =
            DigestFileRange(mapping.Get(), 0, worker ? split : coveredEnd, coveredEnd, excluded, digest);
        if (worker) {
            WaitForSingleObject(worker.Get(), INFINITE);
            if (!later.read) return PackageCheck::Unreadable;
            digest.Append(later.digest);
        }
        if (!firstRead) return PackageCheck::Unreadable;
    }
    return digest.Finish() == digestValue ? PackageCheck::Intact : PackageCheck::Distorted;
}

bool CheckPackageIntegrity() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            path.clear();
            break;
        }
        if (length < path.size()) break;
        path.resize(path.size() * 2);
    }
    PackageCheck result = PackageCheck::Unreadable;
    unsigned stampOffset = 0;
    if (!path.empty() && ImageFileOffset(&VQIntegrityStamp, stampOffset)) {
        result = VerifyPackageFile(path.data(), stampOffset, VQIntegrityStamp.coveredLength, VQIntegrityStamp.digest);
    }
    switch (result) {
        case PackageCheck::Intact:
            return true;
        case PackageCheck::Unreadable:
            ShowErrorMessage("Failed to check up the package file!", "Не удаётся проверить файл пакета установки!");
            return false;
        case PackageCheck::Distorted:
        default:
            ShowErrorMessage("The package file has been distorted!\r\nVirus?", "Файл пакета установки искажён!\r\nВирус?");
            return false;
    }
}

namespace {

void AssignProductDefinition() {
    TSetupContext& c = SetupContext;
    c.ShortName = "VQuonel";
    c.ProgramName = "Quonel";
    c.ProgramNameEn = c.ProgramName;
    c.FullTitleRu = "Квонель-Вердикс";
    c.FullTitleEn = "Quonel & Verdix";
    c.VersionText = "7700";
    c.VersionMajor = 7700;
    c.VersionMinor = 0;
}

// Asks a running copy of the program to quit and gives it a moment.
void CloseRunningCopy() {
    if (HWND window = FindWindowA(MainWindowClass, nullptr)) PostMessageA(window, WM_QUIT, 0, 0);
    Sleep(512);
}

}  // namespace

// A probe that finds no copy made the mapping itself and closes it at once, so
// that the program's own mapping can be found later. A probe that finds one
// keeps its handle open in InstanceMapping until the installer ends, on
// purpose: the name then outlives the copy that was asked to quit, and the
// probe after the launch in FinishSetup reports the new program at once.
bool IsProgramRunning() {
    TSetupContext& c = SetupContext;
    c.InstanceMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, InstanceMappingName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) return true;
    if (c.InstanceMapping) CloseHandle(c.InstanceMapping);
    c.InstanceMapping = nullptr;
    return false;
}

bool AskLanguageQuestion() {
    const std::string text = "The " + SetupContext.ProgramNameEn +
                             " is a Russian-language program.\r\nCan you read the following line?\r\n"
                             "Это русскоязычная программа. Желаете продолжить установку?\r\n"
                             "To ensure correct representation of Russian messages you may set Russian language for "
                             "non-Unicode programs in Regional Options of the Control Panel.\r\n"
                             "Would you like to continue installation of the program?";
    return MessageBoxExA(nullptr, text.c_str(), "Russian is not basic language on your computer!",
                         MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL, RussianBoxLanguage) == IDYES;
}

bool PrepareSetup() {
    AssignProductDefinition();
    if (!CheckPackageIntegrity()) return false;
    if (!DiscoverFolders()) return false;
    if (!SetupContext.IsAdmin) {
        ShowErrorMessage("You have no right to install applications!", "У Вас нет права устанавливать программы!");
        return false;
    }
    if (IsProgramRunning()) CloseRunningCopy();
    if (SetupContext.RussianLocale) return true;
    return AskLanguageQuestion();
}

namespace {

// UTF-16 text with its terminating NUL, as the wide calls want it.
std::vector<wchar_t> Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> out(size > 0 ? size : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
    return out;
}

// Starts `program` with the token of the desktop's shell, the way trusted
// installers start a program after installation: not with the installer's
// administrator rights. False where the system offers no such shell token.
bool StartAsShellUser(const std::string& program, const std::string& folder) {
    HWND shell = GetShellWindow();
    if (!shell) return false;
    DWORD shellProcessId = 0;
    GetWindowThreadProcessId(shell, &shellProcessId);
    if (shellProcessId == 0 || shellProcessId == GetCurrentProcessId()) return false;
    winlib::Handle shellProcess(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellProcessId));
    if (!shellProcess) return false;
    winlib::Handle shellToken;
    if (!OpenProcessToken(shellProcess.Get(), TOKEN_DUPLICATE, shellToken.Receive())) return false;
    winlib::Handle token;
    const DWORD access = TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_ADJUST_DEFAULT |
                         TOKEN_ADJUST_SESSIONID;
    if (!DuplicateTokenEx(shellToken.Get(), access, nullptr, SecurityImpersonation, TokenPrimary, token.Receive())) {
        return false;
    }
    const std::vector<wchar_t> application = Wide(program);
    std::vector<wchar_t> commandLine = Wide("\"" + program + "\"");
    const std::vector<wchar_t> currentFolder = Wide(folder);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessWithTokenW(token.Get(), 0, application.data(), commandLine.data(), 0, nullptr,
                                 folder.empty() ? nullptr : currentFolder.data(), &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

void LaunchInstalledProgram() {
    const TSetupContext& c = SetupContext;
    SetCurrentDirectoryA(c.InstallDir.c_str());
    const std::string program = c.InstallDir + c.ShortName + ".exe";
    if (StartAsShellUser(program, c.InstallDir)) return;
    ShellExecuteA(nullptr, "open", program.c_str(), "", "", SW_SHOWNORMAL);
}

void FinishSetup() {
    TSetupContext& c = SetupContext;
    if (!c.InstallConfirmed) return;
    c.Registry->CloseKey();
    c.InstallFileList = c.ShortName + ".exe;vqf.pak;vqm0.pak;vqm1.pak;vqm2.pak;vqm3.pak;vqm4.pak;vqm5.pak;" +
                        "vqn.pak;vqq.pak;vqrq.pak;vqs.pak;vqt.pak;vqy.pak;uninstall.exe;" + "riched32.dll;";
    if (!PerformInstallation(c.CreateDesktopIcon)) return;

    c.FinishMessage = "На Ваш компьютер установлена программа \"" + c.ProgramName + "\" " + c.VersionText + ".";
    if (c.CreateDesktopIcon) {
        c.FinishMessage +=
            "\r\n\r\nНа \"Рабочий стол\" помещён ярлык программы,\r\n"
            "который Вы можете без вреда удалить или переместить.";
    }
    MessageBoxExA(nullptr, c.FinishMessage.c_str(), c.ProgramName.c_str(),
                  MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST, RussianBoxLanguage);
    if (!c.RunAfterInstall) return;

    LaunchInstalledProgram();
    bool announced = false;
    for (int probe = 0; probe < 8 && !announced; ++probe) {
        Sleep(512);
        announced = IsProgramRunning();
    }
    if (!announced) return;
    HWND window = nullptr;
    for (int search = 0; search < 11 && !window; ++search) {
        Sleep(1024);
        window = FindWindowA(MainWindowClass, nullptr);
    }
    if (!window) return;
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
}

}  // namespace vq

// The installation run: every entry of the file list written into the install
// folder under the progress window, one after the other.
#include "SetupRim.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "driver/Commons.h"
#include "product/Product.h"
#include "support/SetupForm.h"
#include "winlib/Folders.h"

namespace vq {

using winlib::DirectoryExists;
using winlib::FileExists;

namespace {

// The uninstaller's target when WriteUninstallerFirst has put it in place in
// this run; the run then shows it at its place in the list without writing it
// a second time.
std::string uninstallerWritten;

constexpr DWORD kFileWaitPauseMs = 128;
constexpr int kFileWaitChecks = 64;

// Pauses until `entry`'s target exists; reports it after the last check.
// `work`, when given, runs within the first pause.
void WaitForInstalledFile(const FileListEntry& entry, void (*work)(void*) = nullptr, void* context = nullptr) {
    for (int pauses = 1;; ++pauses) {
        DWORD pause = kFileWaitPauseMs;
        if (work) {
            const DWORD begun = GetTickCount();
            work(context);
            work = nullptr;
            const DWORD took = GetTickCount() - begun;
            pause = took < pause ? pause - took : 0;
        }
        Sleep(pause);
        if (pauses > kFileWaitChecks) {
            const winlib::Utf16Text file = winlib::SystemText(entry.ResourceName + "." + entry.ResourceType);
            ShowErrorMessage("Can't install file " + file, "Не удается установить файл " + file);
            return;
        }
        if (FileExists(entry.TargetPath)) return;
    }
}

}  // namespace

FileListEntry DeriveFileListEntry(const std::string& entry, const std::string& installDir) {
    FileListEntry result;
    const size_t separator = entry.find_last_of("\\:");
    const std::string fileName = separator == std::string::npos ? entry : entry.substr(separator + 1);
    const size_t dot = fileName.rfind('.');
    result.ResourceName = fileName.substr(0, dot);
    result.ResourceType = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    if (result.ResourceType == "lng") {
        // The code table is named with a "!" in front of "codes"; the search
        // covers the entry only, not a folder name above it.
        std::string name = entry;
        const size_t codes = name.find("codes");
        if (codes != std::string::npos) name.insert(codes, "!");
        result.TargetPath = installDir + product::kLanguageFolder + "\\" + name;
    } else if (entry.find('\\') == std::string::npos) {
        result.TargetPath = installDir + entry;
    } else {
        result.TargetPath = entry;
    }
    return result;
}

bool WriteUninstallerFirst() {
    const FileListEntry entry = DeriveFileListEntry(product::kUninstallerFile, SetupContext.InstallDir);
    AtInstallStep("file", entry.TargetPath);
    ExtractResourceFile(entry.ResourceName, entry.ResourceType, entry.TargetPath, true);
    if (!FileExists(entry.TargetPath)) return false;
    uninstallerWritten = entry.TargetPath;
    return true;
}

bool InstallFiles(void (*afterLastFile)(void*), void* context) {
    TSetupContext& c = SetupContext;
    std::string& list = c.InstallFileList;
    const int count = static_cast<int>(std::count(list.begin(), list.end(), ';'));
    if (count == 0) return false;

    ShowProgress(winlib::OwnText(c.RussianLocale ? "Установка файлов " + c.ProgramName + " " + c.VersionText
                                                 : c.ProgramNameEn + " " + c.VersionText + " files copying..."),
                 "", count);

    if (list.find(".lng;") != std::string::npos) {
        const std::string folder = c.InstallDir + product::kLanguageFolder + "\\";
        if (!DirectoryExists(folder) && !CreateDirectoryA(folder.c_str(), nullptr)) {
            ShowErrorMessage("Can't create " + winlib::SystemText(folder) + ".",
                             "Не удаётся создать папку " + winlib::SystemText(folder) + ".");
            return false;
        }
    }

    for (int i = 1; i <= count; ++i) {
        const size_t end = list.find(';');
        const FileListEntry entry = DeriveFileListEntry(list.substr(0, end), c.InstallDir);
        SetStatusText(winlib::SystemText(entry.TargetPath));
        if (entry.TargetPath != uninstallerWritten) {
            AtInstallStep("file", entry.TargetPath);
            ExtractResourceFile(entry.ResourceName, entry.ResourceType, entry.TargetPath, true);
        }
        SetPosition(i);
        if (i == count) {
            WaitForInstalledFile(entry, afterLastFile, context);
        } else {
            WaitForInstalledFile(entry);
        }
        list.erase(0, end + 1);
    }
    uninstallerWritten.clear();
    HideProgress();
    return true;
}

}  // namespace vq

// The installation run: every entry of the file list written into the install
// folder under the progress window, one after the other.
#include "SetupRim.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "VQPayloadTable.h"
#include "driver/Commons.h"
#include "product/Product.h"
#include "support/SetupForm.h"
#include "winlib/Folders.h"
#include "winlib/Thread.h"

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

// Writes the next file of the list on a thread of its own while the run
// pauses after the file before it: the pauses are the run's own, and the bar
// still moves only once the file it counts is written. Only a file under
// whose name nothing stands goes ahead; any other (a replacement, with its
// version check and question) and every message wait for the file's own step.
// One thread serves the whole run, one file at a time.
class AheadWriter : public winlib::Thread {
public:
    AheadWriter()
        : work_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), done_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~AheadWriter() override { Stop(); }
    // Ends the thread, once the write begun has finished.
    void Stop() {
        if (!started_) return;
        if (busy_) Finish();
        stopping_ = true;
        SetEvent(work_.Get());
        WaitFor();
        started_ = false;
        refused_ = true;  // no thread again for this run
    }
    // Begins writing `entry`; false when no thread can (the file then waits for its own step).
    bool Begin(const FileListEntry& entry) {
        if (!work_ || !done_ || refused_) return false;
        if (!started_) {
            started_ = Start(kStackReserve);
            refused_ = !started_;
            if (!started_) return false;
        }
        entry_ = entry;
        busy_ = true;
        SetEvent(work_.Get());
        return true;
    }
    // The target of the write begun and not yet finished; empty when none is.
    std::string Pending() const { return busy_ ? entry_.TargetPath : std::string(); }
    // Waits for the write begun.
    AheadWrite Finish() {
        WaitForSingleObject(done_.Get(), INFINITE);
        busy_ = false;
        return outcome_;
    }

protected:
    void Execute() override {
        for (;;) {
            WaitForSingleObject(work_.Get(), INFINITE);
            if (stopping_) return;
            try {
                AtInstallStep("file", entry_.TargetPath);
                outcome_ = WriteNewResourceFile(entry_.ResourceName, entry_.ResourceType, entry_.TargetPath);
            } catch (...) {
                outcome_ = AheadWrite::Left;  // the file's own step tries it, and reports what fails
            }
            SetEvent(done_.Get());
        }
    }

private:
    static constexpr unsigned kStackReserve = 256 << 10;
    // Handed over through the two events: written by one side before it sets one, read by the other after.
    FileListEntry entry_;
    AheadWrite outcome_ = AheadWrite::Left;
    bool stopping_ = false;
    // The run's thread only.
    bool started_ = false, refused_ = false, busy_ = false;
    winlib::Handle work_, done_;
};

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

namespace {

int FilesListed(const std::string& list) { return static_cast<int>(std::count(list.begin(), list.end(), ';')); }

winlib::Utf16Text RunTitle() {
    const TSetupContext& c = SetupContext;
    return winlib::OwnText(c.RussianLocale ? "Установка файлов " + c.ProgramName + " " + c.VersionText
                                           : c.ProgramNameEn + " " + c.VersionText + " files copying...");
}

}  // namespace

void PrepareInstallationProgress() { PrepareProgress(RunTitle(), FilesListed(vqpayload::kFileList)); }

bool InstallFiles(void (*afterLastFile)(void*), void* context) {
    TSetupContext& c = SetupContext;
    std::string& list = c.InstallFileList;
    const int count = FilesListed(list);
    if (count == 0) return false;

    ShowProgress(RunTitle(), "", count);

    if (list.find(".lng;") != std::string::npos) {
        const std::string folder = c.InstallDir + product::kLanguageFolder + "\\";
        if (!DirectoryExists(folder) && !CreateDirectoryA(folder.c_str(), nullptr)) {
            ShowErrorMessage("Can't create " + winlib::SystemText(folder) + ".",
                             "Не удаётся создать папку " + winlib::SystemText(folder) + ".");
            return false;
        }
    }

    AheadWriter ahead;  // the next file, written during the pause before its step
    for (int i = 1; i <= count; ++i) {
        const size_t end = list.find(';');
        const FileListEntry entry = DeriveFileListEntry(list.substr(0, end), c.InstallDir);
        SetStatusText(winlib::SystemText(entry.TargetPath));
        if (entry.TargetPath != uninstallerWritten) {
            AheadWrite written = AheadWrite::Left;
            if (ahead.Pending() == entry.TargetPath) {
                written = ahead.Finish();
            } else {
                if (!ahead.Pending().empty()) ahead.Finish();  // one write at a time
                AtInstallStep("file", entry.TargetPath);
            }
            if (written == AheadWrite::Failed) {
                ReportFileNotInstalled(entry.TargetPath);
            } else if (written == AheadWrite::Left) {
                ExtractResourceFile(entry.ResourceName, entry.ResourceType, entry.TargetPath, true);
            }
        }
        SetPosition(i);
        if (i < count) {
            const size_t nextEnd = list.find(';', end + 1);
            const FileListEntry next = DeriveFileListEntry(list.substr(end + 1, nextEnd - end - 1), c.InstallDir);
            if (next.TargetPath != uninstallerWritten && next.TargetPath != entry.TargetPath) ahead.Begin(next);
            WaitForInstalledFile(entry);
        } else {
            ahead.Stop();  // within the last pause, not after it
            WaitForInstalledFile(entry, afterLastFile, context);
        }
        list.erase(0, end + 1);
    }
    uninstallerWritten.clear();
    HideProgress();
    return true;
}

}  // namespace vq

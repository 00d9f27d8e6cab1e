// One resource of the installer's own module written to one file, with the
// downgrade guard: a versioned file already installed is replaced through a
// temporary copy beside it, and an older one only when the user agrees.
//
// An installed file is never deleted first: every file that is already there
// is replaced by moving the finished copy over it in one step, so a run cut
// off at any moment leaves either the old file or the new one under its name.
// A new file is created only where no name exists yet, so nothing is written
// through a link that stands there.
#include "SetupRim.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "driver/Commons.h"
#include "support/SetupForm.h"
#include "winlib/Folders.h"
#include "winlib/OwnedHandle.h"
#include "winlib/Owners.h"
#include "winlib/SafeDelete.h"
#include "winlib/TextUtil.h"

namespace vq {

using winlib::DirectoryExists;
using winlib::FileExists;

namespace {

// Deletes a file of the installer's own (a temporary copy) without following
// a link that may stand under its name: a link goes as a link or stays.
void DeleteOwnFile(const std::string& path) { winlib::DeleteFileNoFollow(winlib::SystemText(path).c_str()); }

enum class WriteResult {
    Written,
    NameTaken,  // something stands under the name already: nothing was opened
    Failed,
};

// Creates `path` with the `size` bytes at `data` (the resource's own locked
// memory), written in pieces of 256 KiB through one buffer that the process
// keeps for all its files: writes straight from the image's pages ran far
// behind a plain copy under Wine (figures in docs/benchmarks.md). A file that
// could not be written whole is removed again. The file must not exist yet
// (CREATE_NEW), so no link standing under the name is ever opened. A copy
// that is to replace an installed file (`durable`) reaches the disk before it
// is closed: after a power cut the name stands for the old file or the whole
// new one.
WriteResult WriteWholeFile(const std::string& path, const void* data, DWORD size, bool durable) {
    constexpr DWORD kPiece = 256 << 10;
    static char* const buffer = static_cast<char*>(VirtualAlloc(nullptr, kPiece, MEM_COMMIT, PAGE_READWRITE));
    winlib::FileHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? WriteResult::NameTaken
                                                                            : WriteResult::Failed;
    }
    const char* next = static_cast<const char*>(data);
    DWORD left = size;
    bool written = true;
    while (left > 0) {
        const DWORD piece = std::min(left, kPiece);
        const char* source = next;
        if (buffer) {
            std::memcpy(buffer, next, piece);
            source = buffer;
        }
        DWORD done = 0;
        if (!WriteFile(file.Get(), source, piece, &done, nullptr) || done != piece) {
            written = false;
            break;
        }
        next += piece;
        left -= piece;
    }
    if (written && durable && !FlushFileBuffers(file.Get())) written = false;
    if (!CloseHandle(file.Release())) written = false;
    if (!written) DeleteOwnFile(path);
    return written ? WriteResult::Written : WriteResult::Failed;
}

// What stands under the temporary name beside a target: a copy that an
// earlier run left when it was cut off between writing the copy and moving it
// into place goes; so does an empty folder of that name. Both go through the
// deletion that follows no link, so a link there stays and its target is
// untouched; a folder with entries stays too.
void RemoveStaleCopy(const std::string& temp) {
    const DWORD attributes = GetFileAttributesA(temp.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        winlib::DeleteEmptyFolderNoFollow(winlib::SystemText(temp).c_str());
    } else {
        DeleteOwnFile(temp);
    }
}

// Where "~name" is still taken (a folder with entries, a link, anything that
// could not go), the copy takes the next name of the same form, "~~name" and
// so on, where nothing stands yet.
constexpr int kTemporaryNames = 8;

// Writes the copy that is to replace an installed file under a temporary name
// beside it; the name written, empty when no copy could be written.
std::string WriteReplacementCopy(const std::string& targetPath, const void* data, DWORD size) {
    std::string temp = targetPath;
    for (int attempt = 0; attempt < kTemporaryNames; ++attempt) {
        temp = TempFileNameFor(temp);
        if (attempt > 0 && GetFileAttributesA(temp.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        switch (WriteWholeFile(temp, data, size, true)) {
            case WriteResult::Written:
                return temp;
            case WriteResult::NameTaken:
                continue;
            case WriteResult::Failed:
                return std::string();
        }
    }
    return std::string();
}

// Moves the finished copy over the installed file in one step. A read-only
// installed file is refused, as the system itself refuses to replace one
// (Wine would replace it); a file held open by another program is refused by
// the system.
bool ReplaceInstalledFile(const std::string& temp, const std::string& targetPath) {
    const DWORD attributes = GetFileAttributesA(targetPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    AtInstallStep("replace", targetPath);
    return MoveFileExA(temp.c_str(), targetPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool IsVersionedKind(const std::string& type) {
    return type == "pak" || type == "3bs" || type == "lng" || type == "cok";
}

int32_t ReadVersionOfKind(const std::string& type, const std::string& path) {
    if (type == "pak") return ReadPakVersion(path);
    if (type == "3bs") return Read3bsVersion(path);
    if (type == "cok") return ReadCokVersion(path);
    return ReadLanguageFileVersion(path);
}

// The downgrade question; true when the user answers Yes.
bool ConfirmDowngrade(const std::string& targetPath, const std::string& oldText, const std::string& newText) {
    constexpr UINT style = MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | MB_TOPMOST;  // 0x42024
    // UTF-16 text: the Russian words read right on every code page, the path as the system gave it.
    using winlib::SystemText;
    int answer;
    if (SetupContext.RussianLocale) {
        const winlib::Utf16Text text = "Устанавливаемый файл " + SystemText(targetPath) + "\r\n" +
                                       "более старой версии, чем уже установленный.\r\n\r\n" +
                                       "Действительно ли Вы хотите заменить уже имеющийся\r\n" + "файл версии " +
                                       SystemText(oldText) + " на более старый версии " + SystemText(newText) + "?";
        const winlib::Utf16Text caption = "Резонный вопрос";
        answer = MessageBoxExW(nullptr, text.c_str(), caption.c_str(), style, RussianBoxLanguage);
    } else {
        const winlib::Utf16Text text = SystemText(targetPath) + " file installing is of older version\r\n" +
                                       "than the same already installed.\r\n\r\n" +
                                       "Do you really want to replace existing\r\n" + "new file version " +
                                       SystemText(oldText) + " with an older file version " + SystemText(newText) +
                                       "?";
        answer = MessageBoxW(nullptr, text.c_str(), L"Sound question", style);
    }
    return answer == IDYES;
}

}  // namespace

void ExtractResourceFile(const std::string& resourceName, const std::string& resourceType,
                         const std::string& targetPath, bool guard) {
    const winlib::ModuleResource resource(resourceName, resourceType);
    bool older = false;
    bool failed = false;
    if (!resource.Valid()) {
        failed = true;  // a resource the installer lacks is reported like a file that cannot be written
    } else {
        RemoveStaleCopy(TempFileNameFor(targetPath));
        std::string temp;
        if (!FileExists(targetPath)) {
            failed = WriteWholeFile(targetPath, resource.Data(), resource.Size(), false) != WriteResult::Written;
        } else if ((temp = WriteReplacementCopy(targetPath, resource.Data(), resource.Size())).empty()) {
            failed = true;
        } else {
            bool replace = true;
            // Only the kinds with a version are compared; language files named
            // with "!" are replaced without a look at their versions.
            if (guard && IsVersionedKind(resourceType) &&
                !(resourceType == "lng" && targetPath.find('!') != std::string::npos)) {
                const int32_t newVersion = ReadVersionOfKind(resourceType, temp);
                const int32_t oldVersion = ReadVersionOfKind(resourceType, targetPath);
                older = oldVersion > newVersion;
                if (older) {
                    HideProgress();
                    replace = ConfirmDowngrade(targetPath, winlib::IntToStr(oldVersion), winlib::IntToStr(newVersion));
                }
            }
            if (!replace) {
                DeleteOwnFile(temp);
            } else if (!ReplaceInstalledFile(temp, targetPath)) {
                // Nothing reads a temporary copy later: it goes, and the installed file stays as it was.
                DeleteOwnFile(temp);
                failed = true;
            }
        }
    }
    if (failed) ReportFileNotInstalled(targetPath);
    // After the question the window comes back, its caption and status line blank.
    if (older) ShowProgress("", "");
}

AheadWrite WriteNewResourceFile(const std::string& resourceName, const std::string& resourceType,
                                const std::string& targetPath) {
    const winlib::ModuleResource resource(resourceName, resourceType);
    if (!resource.Valid()) return AheadWrite::Left;
    RemoveStaleCopy(TempFileNameFor(targetPath));
    if (FileExists(targetPath)) return AheadWrite::Left;
    switch (WriteWholeFile(targetPath, resource.Data(), resource.Size(), false)) {
        case WriteResult::Written:
            return AheadWrite::Written;
        case WriteResult::Failed:
            return AheadWrite::Failed;
        case WriteResult::NameTaken:
            break;
    }
    return AheadWrite::Left;
}

void ReportFileNotInstalled(const std::string& targetPath) {
    ShowErrorMessage("Can't install file " + winlib::SystemText(targetPath),
                     "Не удается установить файл " + winlib::SystemText(targetPath));
}

}  // namespace vq

// The folders the installer acts on, checked before it acts. A folder that
// the user's own registry names (the user's Start menu) is touched only inside
// the user's profile; an install folder that is a link, or lies behind one, is
// refused, so nothing is written through it; a folder that the installer
// makes outside Program Files gets the protected descriptor, so that no other
// user can replace what an administrator later runs from it.
#include "SetupRim.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/Commons.h"
#include "product/Product.h"
#include "winlib/Folders.h"
#include "winlib/SafeDelete.h"
#include "winlib/Security.h"
#include "winlib/TextUtil.h"

#include "VQPayloadTable.h"

namespace vq {

namespace {

// The folders CreateInstallFolder made in this run, the outermost first
// (the wizard's among them).
std::vector<std::string> foldersMade;
// The folders made before the run kept them (its first file was written).
std::vector<std::string> foldersKept;

// The path as wide text in its long form where it exists (a short name
// spelt by the code page names the same folder as its long one).
std::wstring WidePath(const std::string& path) {
    return winlib::LongPathForm(winlib::SystemText(path).c_str());
}

bool StartsWithFolder(const std::wstring& path, std::wstring folder) {
    if (folder.empty()) return false;
    if (folder.back() != L'\\') folder += L'\\';
    return path.size() > folder.size() &&
           CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// Whether every step of `path` after its first `from` characters is a plain
// name: no "." or "..", no "/" that the system would read as a separator.
bool PlainStepsFrom(const std::wstring& path, size_t from) {
    size_t start = from;
    while (start < path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring step = path.substr(start, end - start);
        if (step == L"." || step == L".." || step.find(L'/') != std::wstring::npos) return false;
        start = end + 1;
    }
    return true;
}

// The deepest part of `folder` that exists, without a final "\\", and the
// attributes it shows by its name; empty when nothing on the way exists below
// the drive's root.
std::string DeepestExistingPart(const std::string& folder, DWORD& attributes) {
    std::string existing = StripTrailingBackslash(folder);
    while (!existing.empty() &&
           (attributes = GetFileAttributesW(winlib::SystemText(existing).c_str())) == INVALID_FILE_ATTRIBUTES) {
        const size_t cut = existing.find_last_of('\\');
        if (cut == std::string::npos || cut < 3) return std::string();
        existing.erase(cut);
    }
    return existing;
}

}  // namespace

std::wstring UserProfileFolder() {
    wchar_t profile[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile))) return std::wstring();
    return profile;
}

bool IsInsideUserProfile(const std::string& folder, const std::wstring& profile) {
    if (profile.empty()) return false;
    std::wstring root = profile;
    if (root.back() != L'\\') root += L'\\';
    const std::wstring path = WidePath(folder);
    return winlib::IsAbsolutePath(folder) && StartsWithFolder(path, root) && PlainStepsFrom(path, root.size());
}

bool IsInsideUserProfile(const std::string& folder) { return IsInsideUserProfile(folder, UserProfileFolder()); }

bool IsReachedThroughLink(const std::string& folder) {
    // What is missing below the deepest part that exists is made afresh by
    // the installer.
    DWORD attributes = 0;
    const std::string existing = DeepestExistingPart(folder, attributes);
    if (existing.size() <= 3) return false;  // nothing on the way exists, or a drive's root
    // Not the entry itself: a link on the way (or, under Wine, any link). The
    // entry itself a link: a junction or a symbolic link on Windows.
    const EntryLook look = LookAtEntry(existing);
    return !look.opened || (look.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
           !(look.attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool StartMenuTakesShortcuts(const std::string& folder, bool usersGround) {
    if (!IsReachedThroughLink(folder)) return true;
    if (usersGround) return false;
    // The first step from the root that is a link, or not itself: the link
    // whose owner decides. Steps that do not exist are made afresh below it.
    const std::string path = StripTrailingBackslash(folder);
    for (size_t end = path.find('\\', 3);; end = path.find('\\', end + 1)) {
        const std::string step = path.substr(0, end);
        if (GetFileAttributesW(winlib::SystemText(step).c_str()) == INVALID_FILE_ATTRIBUTES) break;
        const EntryLook look = LookAtEntry(step);
        if (!look.opened || (look.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            return look.owner != EntryOwner::Other;
        }
        if (!(look.attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;  // a file on the way
        if (end == std::string::npos) break;
    }
    return false;
}

bool RefuseLinkedFolder(const std::string& folder) {
    if (!IsReachedThroughLink(folder)) return false;
    using winlib::SystemText;
    ShowWarningMessage("The folder " + SystemText(folder) +
                           " is a link to another place, or the way to it goes through one.\r\n"
                           "Please choose another folder for the installation.",
                       "Папка " + SystemText(folder) +
                           " является ссылкой на другое место или путь к ней проходит через ссылку.\r\n"
                           "Выберите для установки другую папку.");
    return true;
}

bool MakesProtectedFolder(const std::string& folder) {
    return !StartsWithFolder(WidePath(folder), WidePath(SetupContext.ProgramFilesDir));
}


bool CreateInstallFolder(const std::string& folder) {
    if (winlib::DirectoryExists(folder)) return true;
    // Below Program Files a new folder inherits that folder's standing.
    if (!MakesProtectedFolder(folder)) return winlib::ForceDirectories(folder, nullptr, &foldersMade);
    winlib::ProtectedDescriptor descriptor;
    return descriptor.Valid() && winlib::ForceDirectories(folder, descriptor.Attributes(), &foldersMade);
}

std::vector<std::string> InstallFoldersMade() {
    std::vector<std::string> made = foldersKept;
    made.insert(made.end(), foldersMade.begin(), foldersMade.end());
    return std::vector<std::string>(made.rbegin(), made.rend());
}

PathObstacle ObstacleOnTheWay(const std::string& folder) {
    // The deepest part of the path that exists, as IsReachedThroughLink finds it.
    DWORD attributes = 0;
    const std::string existing = DeepestExistingPart(folder, attributes);
    if (existing.size() <= 3) return PathObstacle::None;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathObstacle::None;  // a link: not this routine's
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return PathObstacle::File;
    // Opened as itself to list it, as the run will hold the install folder; a
    // link on the way is found elsewhere.
    const winlib::FileHandle entry(CreateFileW(winlib::SystemText(existing).c_str(),
                                               FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return entry ? PathObstacle::None : PathObstacle::Unopenable;
}

namespace {

size_t LongestOf(const std::vector<winlib::Utf16Text>& paths) {
    size_t length = 0;
    for (const winlib::Utf16Text& path : paths) length = std::max(length, path.size());
    return length;
}

// Every file of the payload in `installDir`, and its temporary copy beside it.
size_t LongestFilePath(const std::string& installDir) {
    std::vector<winlib::Utf16Text> paths;
    for (const vqpayload::File& file : vqpayload::kFiles) {
        const FileListEntry entry = DeriveFileListEntry(file.name, installDir);
        paths.push_back(winlib::SystemText(entry.TargetPath));
        paths.push_back(winlib::SystemText(TempFileNameFor(entry.TargetPath)));
    }
    return LongestOf(paths);
}

// The Start-menu shortcuts and, when asked for, the desktop one.
size_t LongestLinkPath(bool desktopShortcut) {
    const TSetupContext& c = SetupContext;
    const bool ru = c.RussianLocale;
    const winlib::Utf16Text name = winlib::OwnText(ru ? c.ProgramName : c.ProgramNameEn);
    const winlib::Utf16Text startMenu = winlib::SystemText(c.StartMenuDir);
    std::vector<winlib::Utf16Text> paths = {startMenu + name + ".lnk",
                                            startMenu + product::kUninstallLinkName.In(ru) + ".lnk",
                                            startMenu + product::kWebsiteLinkName.In(ru) + ".url"};
    if (desktopShortcut) paths.push_back(winlib::SystemText(c.CommonDesktopDir) + name + ".lnk");
    return LongestOf(paths);
}

winlib::Utf16Text Number(size_t value) {
    return winlib::SystemText(winlib::IntToStr(static_cast<long long>(value)));
}

}  // namespace

size_t LongestInstalledPath(const std::string& installDir, bool desktopShortcut) {
    return std::max(LongestFilePath(installDir), LongestLinkPath(desktopShortcut));
}

bool RefuseTooLongPath(const std::string& installDir, bool desktopShortcut) {
    using winlib::SystemText;
    const winlib::Utf16Text limit = Number(kLongestPath);
    const size_t files = LongestFilePath(installDir);
    if (files > kLongestPath) {
        ShowWarningMessage("The path of the folder " + SystemText(installDir) +
                               " is too long: the installation would write paths of " + Number(files) +
                               " characters into it, and Windows takes at most " + limit + ".\r\n"
                               "Please choose a folder whose path is at least " + Number(files - kLongestPath) +
                               " characters shorter.",
                           "Путь к папке " + SystemText(installDir) +
                               " слишком длинный: установка записала бы в неё пути длиной " + Number(files) +
                               " символов, а Windows допускает не более " + limit + ".\r\n"
                               "Выберите папку, путь к которой короче хотя бы на " + Number(files - kLongestPath) +
                               " символов.");
        return true;
    }
    const size_t links = LongestLinkPath(desktopShortcut);
    if (links > kLongestPath) {
        ShowWarningMessage("The shortcuts of the program cannot be made: the path of the Start menu or the "
                           "desktop folder of this system is too long (" + Number(links) +
                               " characters, and Windows takes at most " + limit + ").",
                           "Ярлыки программы создать невозможно: путь к папке главного меню или рабочего стола "
                           "этой системы слишком длинный (" + Number(links) +
                               " символов, а Windows допускает не более " + limit + ").");
        return true;
    }
    return false;
}

bool InstallFolderUsableAtRun(const std::string& folder) {
    using winlib::SystemText;
    // A file in the way is no link, though IsReachedThroughLink refuses it too.
    const bool blocked = ObstacleOnTheWay(folder) != PathObstacle::None;
    if (!blocked && IsReachedThroughLink(folder)) {
        ShowErrorMessage("The installation has not been carried out: the folder " + SystemText(folder) +
                             " is a link to another place, or the way to it goes through one, and nothing is "
                             "written through a link.",
                         "Установка не выполнена: папка " + SystemText(folder) +
                             " является ссылкой на другое место или путь к ней проходит через ссылку, а через "
                             "ссылку ничего не записывается.");
        return false;
    }
    if (blocked || !CreateInstallFolder(folder)) {
        ShowErrorMessage("The installation has not been carried out: the folder " + SystemText(folder) +
                             " cannot be created.",
                         "Установка не выполнена: папку " + SystemText(folder) + " создать невозможно.");
        return false;
    }
    return true;
}

void RemoveFoldersMade() {
    for (auto folder = foldersMade.rbegin(); folder != foldersMade.rend(); ++folder) {
        winlib::DeleteEmptyFolderNoFollow(winlib::SystemText(*folder).c_str());
    }
    foldersMade.clear();
}

FoldersMadeUnlessKept::~FoldersMadeUnlessKept() {
    if (!keep_) RemoveFoldersMade();
}

void FoldersMadeUnlessKept::Keep() {
    keep_ = true;
    foldersKept.insert(foldersKept.end(), foldersMade.begin(), foldersMade.end());
    foldersMade.clear();
}

}  // namespace vq

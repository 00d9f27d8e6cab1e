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
#include "winlib/Folders.h"
#include "winlib/SafeDelete.h"
#include "winlib/Security.h"
#include "winlib/TextUtil.h"

namespace vq {

namespace {

// The path as wide text in its long form where it exists (a short name
// spelt by the code page names the same folder as its long one).
std::wstring WidePath(const std::string& path) {
    const std::wstring wide = winlib::SystemText(path).c_str();
    const DWORD size = GetLongPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0) return wide;
    std::wstring longForm(size, L'\0');
    const DWORD written = GetLongPathNameW(wide.c_str(), &longForm[0], size);
    if (written == 0 || written >= size) return wide;
    longForm.resize(written);
    return longForm;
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

}  // namespace

bool IsInsideUserProfile(const std::string& folder) {
    wchar_t profile[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile)) || !profile[0]) {
        return false;
    }
    std::wstring root = profile;
    if (root.back() != L'\\') root += L'\\';
    const std::wstring path = WidePath(folder);
    return winlib::IsAbsolutePath(folder) && StartsWithFolder(path, root) && PlainStepsFrom(path, root.size());
}

bool IsReachedThroughLink(const std::string& folder) {
    // The deepest part of the path that exists: what is missing below it is
    // made afresh by the installer.
    std::string existing = StripTrailingBackslash(folder);
    while (!existing.empty() && GetFileAttributesW(winlib::SystemText(existing).c_str()) == INVALID_FILE_ATTRIBUTES) {
        const size_t cut = existing.find_last_of('\\');
        if (cut == std::string::npos || cut < 3) return false;  // up to the root: nothing on the way exists
        existing.erase(cut);
    }
    if (existing.size() <= 3) return false;  // a drive's root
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

namespace {

std::vector<std::string> foldersMade;

// Makes the folders and notes each level that was missing and now exists.
bool ForceAndNote(const std::string& folder, SECURITY_ATTRIBUTES* security) {
    std::vector<std::string> missing;
    for (std::string level = StripTrailingBackslash(folder); level.size() > 3 && !winlib::DirectoryExists(level);) {
        missing.push_back(level);
        const size_t cut = level.find_last_of('\\');
        if (cut == std::string::npos) break;
        level.erase(cut);
    }
    const bool made = winlib::ForceDirectories(folder, security);
    for (const std::string& level : missing) {
        if (winlib::DirectoryExists(level)) foldersMade.push_back(level);
    }
    return made;
}

}  // namespace

bool CreateInstallFolder(const std::string& folder) {
    if (winlib::DirectoryExists(folder)) return true;
    // Below Program Files a new folder inherits that folder's standing.
    if (!MakesProtectedFolder(folder)) return ForceAndNote(folder, nullptr);
    winlib::ProtectedDescriptor descriptor;
    return descriptor.Valid() && ForceAndNote(folder, descriptor.Attributes());
}

std::vector<std::string> InstallFoldersMade() {
    std::vector<std::string> made = foldersMade;
    std::stable_sort(made.begin(), made.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return made;
}

}  // namespace vq

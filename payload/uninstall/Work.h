// Where the uninstaller's work lies: the install folder (from the product's
// uninstall entry, else the uninstaller's own folder), the Start-menu folders
// the installer may have made and the desktop folder of its shortcut. A folder
// from the registry or the command of a user is used only when it passes the
// install-folder check: a full path below a drive or share, and no folder of
// the system's own.
#pragma once

#include <string>
#include <vector>

namespace uninstall {

enum class FolderVerdict {
    Usable,
    Missing,       // no folder named
    NotAbsolute,   // relative, with "." or "..", or not in the plain form of a full path
    DriveRoot,     // "C:\" or "\\server\share"
    SystemFolder,  // the Windows folder or below it; Program Files, a profile, ... or above one
};

// The check of a folder the uninstaller would remove files from. `guarded`
// are folders that neither it nor any folder above them may be; nothing below
// `windowsFolder` may be either. Paths without a trailing "\".
FolderVerdict CheckInstallFolder(const std::wstring& folder, const std::vector<std::wstring>& guarded,
                                 const std::wstring& windowsFolder);

// This system's guarded folders and its Windows folder, for the check above.
std::vector<std::wstring> GuardedFolders();
std::wstring WindowsFolder();

struct Work {
    std::wstring installDir;           // with a final "\"; empty when no usable folder is known
    std::wstring refusedFolder;        // a folder named by the entry and left alone
    FolderVerdict refusedWhy = FolderVerdict::Usable;
    bool entryFound = false;
    std::vector<std::wstring> startMenuDirs;  // each with a final "\", no two alike
    std::vector<std::wstring> desktopDirs;
};

// `ownFolder`: the folder of the uninstaller the user started, with a final "\".
Work FindWork(const std::wstring& ownFolder);

// Whether a folder is there, not there, or cannot be reached: a removed drive,
// a dropped share, a read that is refused. "Not there" needs an answer from
// the folder's parent or, further up, from its volume's root.
enum class Reach { Present, Absent, Unreachable };
Reach ReachFolder(const std::wstring& folder);

// The registry view flag of the product's entry: the view the installer
// writes it in (product/RegistryView.h).
unsigned long NativeView();

}  // namespace uninstall

// The removal itself: exactly what the installer wrote, each item by name, and
// folders only when they are empty afterwards. What cannot be removed is
// recorded and the rest is still removed.
#pragma once

#include <string>
#include <vector>

#include "Work.h"

namespace uninstall {

enum class FolderFate { Unknown, Removed, Kept, Missing };

struct Report {
    unsigned long filesRemoved = 0;           // of the install folder's files, the language folder's too
    std::vector<std::wstring> notRemoved;     // full paths
    bool startMenuRemoved = false;
    bool desktopLinkRemoved = false;
    bool entryRemoved = false;
    bool entryKept = false;                   // still there afterwards
    FolderFate installFolder = FolderFate::Unknown;
};

// True while the program runs: its mapping exists or its main window does.
bool ProgramIsRunning();
// Asks every main window of the program to quit and waits for up to
// `timeoutMs`; true when the program has ended.
bool CloseRunningProgram(unsigned long timeoutMs);

// Whether any trace of an installation is there to remove; `ownFile`, the
// running uninstaller, is none.
bool AnythingInstalled(const Work& work, const std::wstring& ownFile);

// Removes everything but `keptFile` (the running uninstaller's own file, when
// it lies in the install folder; empty otherwise), and the install folder when
// nothing else is left in it. `folderLeftForLater` is set when only `keptFile`
// keeps the folder.
Report RemoveInstallation(const Work& work, const std::wstring& keptFile, bool& folderLeftForLater);

// Whether `a` and `b` name the same existing file.
bool SameFile(const std::wstring& a, const std::wstring& b);

}  // namespace uninstall

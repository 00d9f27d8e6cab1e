// The removal itself: exactly what the installer wrote, each item by name, and
// folders only when they are empty afterwards, in an order that keeps the
// installation removable whatever stops it (RemoveInstallation says which).
// What cannot be removed is recorded and the rest of the product's files is
// still removed.
#pragma once

#include <string>
#include <vector>

#include "winlib/OwnedHandle.h"
#include "Work.h"

namespace uninstall {

enum class FolderFate {
    Unknown,       // no install folder
    Removed,
    KeptForeign,   // it holds files that were not installed with the program
    KeptProduct,   // it holds product files that could not be removed
    LeftForLater,  // only the running uninstaller is left in it
    Missing,
};

struct Report {
    unsigned long filesRemoved = 0;      // of the install folder's files, the language folder's too
    unsigned long leftoversRemoved = 0;  // the installer's temporary copies ("~" + a file's name)
    std::vector<std::wstring> notRemoved;  // full paths
    bool startMenuRemoved = false;       // the program's Start-menu shortcuts, and the folder when it is empty
    bool desktopLinkRemoved = false;
    bool entryRemoved = false;
    bool entryKept = false;              // still there afterwards
    bool uninstallerKept = false;        // the entry, the uninstaller and its shortcut stay for another run
    bool folderStoppedAnswering = false; // the install folder could no longer be reached during the removal
    bool removeItselfNext = false;       // the running uninstaller is the installation's one and goes last
    bool goesWhenClosed = false;         // it goes (with the folder when LeftForLater) once the closing message is closed
    FolderFate installFolder = FolderFate::Unknown;
};

// True while the program file `program` runs: a process started from that very
// file shows the program's main window. Told from the file, not from the
// program's mapping or its window class, which any process can make.
bool ProgramIsRunning(const std::wstring& program);
// Asks every main window of the program to quit and waits for up to
// `timeoutMs`; true when the program has ended.
bool CloseRunningProgram(const std::wstring& program, unsigned long timeoutMs);

// The program file, opened without sharing once the program is closed: from
// then on nothing can start the program or open its file, and the removal
// deletes it through this handle.
enum class Take {
    Held,
    Absent,  // no program file
    InUse,   // open elsewhere: the program was started again, or another program holds it
    Refused, // read-only, not a plain file, or its removal is refused
};
struct ProgramFile {
    Take state = Take::Absent;
    winlib::FileHandle handle;
};
ProgramFile TakeProgramFile(const std::wstring& installDir);

// Whether any trace of an installation is there to remove; `ownFile`, the
// running uninstaller, is none.
bool AnythingInstalled(const Work& work, const std::wstring& ownFile);

// Removes the installation. `program` is the taken program file (an empty
// one when there is none); `runningUninstaller` is the running program's own
// file when it is the installation's uninstaller, which is then left for the
// caller to remove last (`removeItselfNext`).
Report RemoveInstallation(const Work& work, ProgramFile& program, const std::wstring& runningUninstaller);

// Whether `a` and `b` name the same existing file.
bool SameFile(const std::wstring& a, const std::wstring& b);

}  // namespace uninstall

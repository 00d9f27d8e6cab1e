// The removal itself: exactly what the installer wrote, each item by name, and
// folders only when they are empty afterwards, in an order that keeps the
// installation removable whatever stops it (RemoveInstallation says which).
// Every file of the product is taken before any goes: when one cannot be
// taken, nothing is removed. What still cannot be removed after that (a
// shortcut held open, a folder that stops answering) is recorded.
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
    bool programLinksRemoved = false;    // the Start-menu shortcuts that start the program or its website
    bool uninstallLinkRemoved = false;   // the Start-menu shortcut of the uninstaller
    bool startMenuFolderRemoved = false; // a Start-menu folder of the product, once it was empty
    bool desktopLinkRemoved = false;
    bool entryRemoved = false;
    bool entryKept = false;              // still there afterwards
    bool uninstallerKept = false;        // the entry, the uninstaller and its shortcut stay for another run
    bool folderStoppedAnswering = false; // the install folder could no longer be reached during the removal
    bool removeItselfNext = false;       // the running uninstaller is the installation's one and goes last
    // How the running uninstaller (with the folder when LeftForLater) goes
    // once the closing message is closed, when removeItselfNext.
    enum class Self {
        Stays,          // it could neither be handed on nor scheduled: named in notRemoved
        WhenClosed,     // it is held and handed to the finishing copy
        HeldElsewhere,  // another program holds it: the copy tries, the next start of Windows does it at the latest
        AtRestart,      // no copy runs: the next start of Windows removes it
    } self = Self::Stays;
    std::vector<std::wstring> uninstallerHolders;  // the programs that hold it, for HeldElsewhere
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
    Refused, // a link, or its removal is refused (a read-only file is taken)
};
struct ProgramFile {
    Take state = Take::Absent;
    winlib::FileHandle handle;
};
ProgramFile TakeProgramFile(const std::wstring& installDir);

// Whether any trace of an installation is there to remove; `ownFile`, the
// running uninstaller, is none.
bool AnythingInstalled(const Work& work, const std::wstring& ownFile);

// Every other file the removal deletes, taken before any goes: each of the
// sixteen names there is but the program file (taken above) and the running
// uninstaller, the installer's temporary copies ("~" + a name) and the
// language folder's language files, each held by TakeProgramFile's rule
// (without sharing, not through a link, a read-only one too). A folder under
// such a name is no file of the product and is not taken.
struct HeldFile {
    enum class Kind { Product, Leftover, Language, Uninstaller };
    std::wstring path;
    Kind kind = Kind::Product;
    winlib::FileHandle handle;
};
struct UntakenFile {
    enum class Why { InUse, Link, Refused };
    std::wstring path;
    Why why = Why::Refused;
    std::vector<std::wstring> holders;  // the programs that hold it, where the system can tell
};
struct TakenFiles {
    std::vector<HeldFile> held;
    std::vector<UntakenFile> untaken;  // when any, nothing may be removed
};
TakenFiles TakeProductFiles(const Work& work, const std::wstring& runningUninstaller);

// Removes the installation once every file is taken. `program` is the taken
// program file (an empty one when there is none), `taken` the rest;
// `runningUninstaller` is the running program's own file when it is the
// installation's uninstaller, which is then left for the caller to remove
// last (`removeItselfNext`).
Report RemoveInstallation(const Work& work, ProgramFile& program, TakenFiles& taken,
                          const std::wstring& runningUninstaller);

// Whether `a` and `b` name the same existing file.
bool SameFile(const std::wstring& a, const std::wstring& b);

}  // namespace uninstall

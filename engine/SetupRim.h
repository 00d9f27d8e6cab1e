// The installation engine: system folders and an earlier installation, version
// probes of data files, extraction of one resource with the downgrade guard,
// the installation run over the file list, registration and shortcuts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "winlib/TextUtil.h"

namespace vq {

// ---- System folders and previous installation ----

// Appends one "\" unless `path` is empty or already ends with one.
void AddTrailingBackslash(std::string& path);
// A copy of `path` with at most one final "\" removed.
std::string StripTrailingBackslash(const std::string& path);
// The folder (with its final "\") of the uninstaller named by an
// "UninstallString" value. A value wrapped in double quotes gives the folder of
// the path inside them; an unquoted one is searched for its last "\" before the
// last character. False when the value names no folder (no "\" where one must
// be, or an empty text).
bool FolderOfUninstallString(const std::string& value, std::string& folder);
// Fills the folder fields of SetupContext and IsAdmin; False after showing
// "No access to system registry".
bool DiscoverFolders();
// DiscoverFolders in two halves, for a start-up that looks before it may
// speak: the look, which shows nothing and is False when the registry could
// not be read, and the message that such a look owes the user.
bool LookUpFolders();
void ReportNoRegistryAccess();

// Whether the user runs with administrator rights. A link-time seam: the
// product asks the shell, a test build links a double.
bool UserIsAdministrator();

// A named step of the installation and the path it is about to act on:
// "entry" (the uninstall entry is about to be written), "file" (a file of the
// list is about to be written), "replace" (a finished copy is about to take
// the installed file's place). The product does nothing there; a link-time
// seam at which a test build stops the run the way a cut-off stops it.
void AtInstallStep(const char* step, const std::string& path);

// ---- Folders checked before the installer acts on them ----

// Whether `folder` lies inside the user's own profile and is named there by
// plain steps (no "." or ".."): where a folder that the user's registry names
// may be deleted from.
bool IsInsideUserProfile(const std::string& folder);
// The same against `profile`, the profile folder as UserProfileFolder told it
// (empty: none, and nothing is inside), for several folders of one moment.
bool IsInsideUserProfile(const std::string& folder, const std::wstring& profile);
// The profile folder of the user the thread acts for; empty when the system
// does not tell it.
std::wstring UserProfileFolder();
// Who owns an entry, as far as the system tells.
enum class EntryOwner {
    Unknown,         // the owner could not be read
    Administrators,  // the Administrators group, SYSTEM or the system's installer service
    Other,           // anyone else: a user, who could have planted it
};
// What one entry shows through a handle opened by its own name, not followed.
struct EntryLook {
    bool opened = false;  // opened as that very entry: nothing on the way to it is a link
    DWORD attributes = 0;  // as the handle sees them (when opened)
    EntryOwner owner = EntryOwner::Unknown;
};
// The look at `path` (without a final "\"); a link-time seam, so that a test
// can show what Wine cannot make: a junction, an owner.
EntryLook LookAtEntry(const std::string& path);
// Whether the deepest existing part of `folder` is a link, lies behind one, or
// is no folder: then nothing is written into it.
bool IsReachedThroughLink(const std::string& folder);
// Whether shortcuts go into the Start-menu folder `folder`. They are refused
// only where a user could have planted a link there: when the folder is a
// link, or is reached through one, in the user's own Start menu
// (`usersGround`), or when that link's owner, where it can be read, is no
// administrator. In the all-users Start menu, which only administrators can
// write, a link an administrator made (a moved C:\ProgramData) is followed.
// A file in the folder's place takes no shortcuts either.
bool StartMenuTakesShortcuts(const std::string& folder, bool usersGround);
// When `folder` is reached through a link: says so (the user is to choose
// another folder) and is true.
bool RefuseLinkedFolder(const std::string& folder);
// Makes the install folder with every missing folder above it. Below Program
// Files they inherit its standing; elsewhere each gets the protected
// descriptor (Administrators and SYSTEM full control, users read and
// execute). An existing folder stays as it is. True when the folder exists.
// The folders it makes are remembered for RemoveFoldersMade.
bool CreateInstallFolder(const std::string& folder);
// Whether CreateInstallFolder gives the folders it makes for `folder` the
// protected descriptor: everywhere but below ProgramFilesDir.
bool MakesProtectedFolder(const std::string& folder);
// The folders CreateInstallFolder made in this run (without a final "\"), the
// deepest first: what a run that stops before anything is installed removes
// again, where they are still empty.
std::vector<std::string> InstallFoldersMade();

// What, other than a link, stands in the way of `folder`: its deepest
// existing part is a file (a file named like a folder on the way), or it
// cannot be opened at all. A link there is IsReachedThroughLink's to decide.
enum class PathObstacle { None, File, Unopenable };
PathObstacle ObstacleOnTheWay(const std::string& folder);
// The longest path, in UTF-16 characters as the system counts them, that an
// installation into `installDir` writes: every file of the payload and its
// temporary copy beside it, the Start-menu shortcuts and, with
// `desktopShortcut`, the desktop one.
size_t LongestInstalledPath(const std::string& installDir, bool desktopShortcut);
// The longest path the system's calls take: MAX_PATH less its final NUL.
constexpr size_t kLongestPath = MAX_PATH - 1;
// When an installation into `installDir` would write a path longer than the
// system takes: says which, and how long, and is true.
bool RefuseTooLongPath(const std::string& installDir, bool desktopShortcut);
// At the start of the installation run, after the wizard: whether `folder`
// can still take the files (no link on the way, nothing else in the way, it
// exists or can be made). When not, says that the installation was not
// carried out and why, and is false.
bool InstallFolderUsableAtRun(const std::string& folder);
// The folders CreateInstallFolder made in this run, gone again: each that is
// still empty, the deepest first, by its own name without following a link.
// Called when a run stops before its first file.
void RemoveFoldersMade();
// Removes the folders made (RemoveFoldersMade) when it goes out of scope,
// unless Keep was called: the run put a file in.
class FoldersMadeUnlessKept {
public:
    FoldersMadeUnlessKept() = default;
    FoldersMadeUnlessKept(const FoldersMadeUnlessKept&) = delete;
    FoldersMadeUnlessKept& operator=(const FoldersMadeUnlessKept&) = delete;
    ~FoldersMadeUnlessKept();
    void Keep();

private:
    bool keep_ = false;
};

// ---- File version probes ----

// Version fields of installed data files; 0 when the file is missing, cannot be
// opened without sharing, or is too short. No messages.
int32_t ReadPakVersion(const std::string& path);   // 16 bits at byte offset 6
int32_t ReadCokVersion(const std::string& path);   // 16 bits at byte offset 5
int32_t Read3bsVersion(const std::string& path);   // 8 bits at byte offset 6
// The integer on the line after the first "[langver]" header line of a
// language support file. 0 without a message when the file does not exist;
// 0 after "Can't handle the language support file ..." when it cannot be read
// or holds no valid number there.
int32_t ReadLanguageFileVersion(const std::string& path);
// The temporary name beside `path`: one "~" behind the last "\" before the last
// character, or in front when there is none. Touches no disk.
std::string TempFileNameFor(const std::string& path);

// ---- Resource extraction with downgrade guard ----

// Writes resource `resourceName` of type `resourceType` of the installer's own
// module to `targetPath`. With `guard` on, an existing target of a kind that
// carries a version ("pak", "3bs", "lng", "cok") is replaced through a
// temporary copy beside it, and only after the user agreed when the new file is
// older. Reports every failure itself ("Can't install file ...").
void ExtractResourceFile(const std::string& resourceName, const std::string& resourceType,
                         const std::string& targetPath, bool guard);

// How WriteNewResourceFile ended.
enum class AheadWrite {
    Written,  // the file is there, whole
    Failed,   // it could not be written whole, and what was written is gone again; nothing reported
    Left,     // nothing written: something stands under the name, or the resource is missing
};
// The part of ExtractResourceFile for a target under whose name nothing
// stands, without a message: a stale temporary copy beside it goes, and the
// resource is written where no name exists yet. What it leaves is for
// ExtractResourceFile, at the file's own step; a failure for
// ReportFileNotInstalled. Safe on any thread while no other write runs.
AheadWrite WriteNewResourceFile(const std::string& resourceName, const std::string& resourceType,
                                const std::string& targetPath);
// "Can't install file ..." for `targetPath`.
void ReportFileNotInstalled(const std::string& targetPath);

// ---- Installation run ----

// What one entry of InstallFileList stands for.
struct FileListEntry {
    std::string ResourceName;
    std::string ResourceType;
    std::string TargetPath;
};
// Resource name, type and target path of an entry, with `installDir` ending in "\".
FileListEntry DeriveFileListEntry(const std::string& entry, const std::string& installDir);
// Writes uninstall.exe into InstallDir ahead of the other files, so that it is
// in place before the uninstall entry names it; the next InstallFiles shows it
// at its place in the list without writing it again. False when no uninstaller
// is in place afterwards (the failure has been reported).
bool WriteUninstallerFirst();
// Writes every file of InstallFileList into InstallDir under the progress
// window, consuming the list entry by entry. False for an empty list and when
// the language folder cannot be created; True otherwise, also when files were
// reported as not installed. `afterLastFile`, when given, runs once the last
// file has been written, within the pause that follows it: the pause lasts
// the rest of its time, or ends with the work when that takes longer.
bool InstallFiles(void (*afterLastFile)(void*) = nullptr, void* context = nullptr);
// Has the progress window made hidden, with the caption and range with which
// InstallFiles will show it for the payload's file list, while the wizard
// waits for the user.
void PrepareInstallationProgress();

// ---- Registration and shortcuts ----

// The installation proper: uninstall entry, old Start-menu folders, the files,
// the shortcuts, the installed size, an outdated 32-bit entry, the web link.
// True when the sequence reached its end.
bool PerformInstallation(bool createDesktopShortcut);
// Creates or overwrites a shell link (UTF-16 throughout: the link's name and
// description read right whatever the system's code page); every failure is
// silent.
void CreateShellLink(const winlib::Utf16Text& target, const winlib::Utf16Text& linkFile,
                     const winlib::Utf16Text& arguments, const winlib::Utf16Text& description, int iconIndex);
// Total size in KiB of the files below `folder`; -1 when it is no folder.
int FolderSizeKb(const std::string& folder);
// Removes `folder` with everything in it, silently, without undo.
void DeleteFolderTree(const std::string& folder);
// Today's local date as YYYYMMDD.
std::string FormatInstallDate();

}  // namespace vq

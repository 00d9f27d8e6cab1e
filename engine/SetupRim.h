// The installation engine: system folders and an earlier installation, version
// probes of data files, extraction of one resource with the downgrade guard,
// the installation run over the file list, registration and shortcuts.
#pragma once

#include <string>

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

// Whether the user runs with administrator rights. A link-time seam: the
// product asks the shell, a test build links a double.
bool UserIsAdministrator();

// ---- Registration and shortcuts ----

// The installation proper: uninstall entry, old Start-menu folders, the files,
// the shortcuts, the installed size, an outdated 32-bit entry, the web link.
// True when the sequence reached its end.
bool PerformInstallation(bool createDesktopShortcut);
// Creates or overwrites a shell link; every failure is silent.
void CreateShellLink(const std::string& target, const std::string& linkFile, const std::string& arguments,
                     const std::string& description, int iconIndex);
// Total size in KiB of the files below `folder`; -1 when it is no folder.
int FolderSizeKb(const std::string& folder);
// Removes `folder` with everything in it, silently, without undo.
void DeleteFolderTree(const std::string& folder);
// Today's local date as YYYYMMDD.
std::string FormatInstallDate();

}  // namespace vq

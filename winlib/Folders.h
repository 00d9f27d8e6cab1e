// File and folder tests and folder creation in the forms a framework's file
// routines offer: whether a file or a folder exists, and making a folder
// together with every missing folder above it. Paths are single-byte ANSI
// text; a final "\" is allowed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace winlib {

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Whether anything stands under the name `path` (a final "\" allowed): a
// file, a folder, or a link of either kind, seen as itself, dangling or not;
// the name is looked up in its folder, never followed.
bool EntryStands(const std::string& path);
// True for a full path: a drive letter with ":\" ("C:\...") or a network
// share ("\\server\share..."). A path relative to the current folder or to
// the current folder of a drive ("C:games") is not.
bool IsAbsolutePath(const std::string& path);
// A full path below a drive or share that a whole tree may be deleted from:
// never a relative path, never a drive's or share's root.
bool IsDeletableFolderPath(const std::string& path);
// Makes one folder level with the given security attributes (none: the
// parent's inheritance applies): CreateDirectoryA, as a seam of its own so
// that a test build can see which descriptor each folder was made with.
bool CreateFolderLevel(const std::string& path, SECURITY_ATTRIBUTES* security);
// The folder that `path` names, spelt as the system will treat it (as
// GetFullPathName does, without looking at the disk): "/" is read as "\",
// repeated "\" as one, "." and ".." steps are resolved (never above the
// root), trailing blanks and dots of every step are dropped, and the result
// ends with one "\". False when `path` is no full path (see IsAbsolutePath)
// or a step cannot name a folder: nothing left of it, a character Windows
// forbids in names, or a device name (CON, NUL, COM1, ...).
bool NormaliseFolderPath(const std::string& path, std::string& folder);
// Creates the folder and all its missing parents; true when the folder exists
// afterwards. Folders made before a failure stay.
// Each folder it makes gets `security` (nullptr: what the parent hands on).
// When `made` is given, the folders it made are appended to it, the outermost
// first.
bool ForceDirectories(const std::string& path, SECURITY_ATTRIBUTES* security = nullptr,
                      std::vector<std::string>* made = nullptr);
// `path` as ANSI text that names the same file or folder: the path itself
// where the ANSI code page can write every character of it, otherwise its
// short form (8.3 names), which the file system spells in letters the code
// page has. Empty when neither names it: the path holds such characters and
// it does not exist yet or the volume keeps no short names.
std::string AnsiPath(const wchar_t* path);

}  // namespace winlib

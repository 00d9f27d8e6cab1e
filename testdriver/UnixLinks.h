// Unix symbolic links inside the Wine prefix, as an attacker without
// administrator rights plants them: to a Windows program such a link is a
// reparse point (a folder link shows attributes 0x410), and Wine's own
// deletes go through it. The link is made by the Unix `ln` of the machine,
// started from the test program, so a test plants it at the moment it needs.
#pragma once

#include <string>

namespace testdriver {

// The Unix path of a full Windows path ("C:\\...") of the prefix; empty for any
// other path and outside Wine.
std::string UnixPathOf(const std::wstring& windowsPath);

// Makes `link` a Unix symbolic link to the existing `target` (both Windows
// paths). Replaces nothing: false when `link` exists or the link could not be
// made.
bool PlantUnixLink(const std::wstring& link, const std::wstring& target);

// Removes a folder tree from the Unix side (`rm -rf`, which follows no link):
// how a test clears a scratch folder that holds links it planted.
bool RemoveTreeFromUnix(const std::wstring& folder);

}  // namespace testdriver

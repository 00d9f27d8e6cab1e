// How the uninstaller removes its own file, which a running program cannot
// delete: it copies itself into a fresh folder of its own below the temporary
// folder and starts the copy with the finishing step. The copy waits until
// the original has ended, deletes its file and, when asked, the then empty
// install folder, and schedules its own file and folder for deletion at the
// next start of Windows. The install folder so goes at once, and what is left
// until the next start is only the copy in the user's temporary folder.
#pragma once

#include <string>

namespace uninstall {

// The switch of the finishing step's command line, which no user needs.
constexpr const wchar_t* kFinishSwitch = L"/finish-removal";

// The full path of the running program's own file.
std::wstring OwnFile();

// Starts the copy; false when it could not be made or started.
bool StartFinishingCopy(const std::wstring& ownFile, bool removeFolder);

// The copy's side: the rest of its command line after the switch. Returns the
// process exit code.
int FinishRemoval(const std::wstring& arguments);

}  // namespace uninstall

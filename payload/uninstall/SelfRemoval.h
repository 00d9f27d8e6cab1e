// How the uninstaller removes its own file, which a running program cannot
// delete: it copies itself into a new folder of its own, with a random name,
// below the Windows folder's Temp and open to administrators alone, and starts
// the copy with the finishing step. The folder and the copy are held from
// their creation until the copy is shown to be the very file written, and are
// scheduled for deletion at the next start of Windows as soon as they exist,
// whatever happens next. The copy waits until the original has ended, deletes
// its file and, when asked, the then empty install folder, all through the
// routine that follows no link.
#pragma once

#include <string>

namespace uninstall {

// The switch of the finishing step's command line, which no user needs.
constexpr const wchar_t* kFinishSwitch = L"/finish-removal";

// The full path of the running program's own file.
std::wstring OwnFile();

// Starts the copy; false when it could not be made or started (nothing of it
// is left then).
bool StartFinishingCopy(const std::wstring& ownFile, bool removeFolder);

// Whether the running uninstaller is all that is left in its folder, and that
// folder one that the uninstaller may remove: what a removal cut off after
// its files went leaves behind. StartFinishingCopy(ownFile, true) removes it.
bool IsLeftOverUninstaller(const std::wstring& ownFile);

// The copy's side: the rest of its command line after the switch. Returns the
// process exit code.
int FinishRemoval(const std::wstring& arguments);

}  // namespace uninstall

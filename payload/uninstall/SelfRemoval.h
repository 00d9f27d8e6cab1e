// How the uninstaller removes its own file, which a running program cannot
// delete: it copies itself into a new folder of its own, with a random name,
// below the Windows folder's Temp and open to administrators alone, and starts
// the copy with the finishing step. The folder and the copy are held from
// their creation until the copy is shown to be the very file written, and are
// scheduled for deletion at the next start of Windows as soon as they exist,
// whatever happens next. The copy waits until the original has ended, deletes
// its file through the handle the original passed on and, when asked, the
// then empty install folder, through the routine that follows no link; what it
// cannot delete waits for the next start of Windows.
#pragma once

#include <string>
#include <vector>

#include "Removal.h"

namespace uninstall {

// The switch of the finishing step's command line, which no user needs.
constexpr const wchar_t* kFinishSwitch = L"/finish-removal";

// The full path of the running program's own file.
std::wstring OwnFile();

// Starts the copy and says how the running uninstaller (with its folder when
// `removeFolder`) will go. Before that, its own file is taken without sharing
// and handed to the copy, so that nobody can open it until the copy deletes
// it (WhenClosed); where another program holds it already, the copy tries
// for a few seconds (HeldElsewhere, with the names of the holders where the
// system can tell). Either way, and after the copy's own, the file and the
// folder are scheduled for deletion at the next start of Windows, so that a
// run cut off at the closing message leaves nothing after a restart; the
// copy drops these two from the schedule once it has deleted them. When no
// copy can be made or started, that schedule is what removes them
// (AtRestart); Stays when that too fails. Nothing of a copy that did not
// start is left.
Report::Self StartFinishingCopy(const std::wstring& ownFile, bool removeFolder,
                                std::vector<std::wstring>* holders = nullptr);

// Whether the running uninstaller is all that is left in its folder, and that
// folder one that the uninstaller may remove: what a removal cut off after
// its files went leaves behind. StartFinishingCopy(ownFile, true) removes it.
bool IsLeftOverUninstaller(const std::wstring& ownFile);

// The copy's side: the rest of its command line after the switch. Returns the
// process exit code.
int FinishRemoval(const std::wstring& arguments);

}  // namespace uninstall

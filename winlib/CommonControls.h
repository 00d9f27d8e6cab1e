// Common controls version 6 for the installer's windows (visual styles, the
// themed progress bar and buttons), bound at run time. A program whose own
// manifest names that assembly has it looked for in a folder "NAME.exe.local"
// beside the program first, while the process is created, before any code of
// the program can refuse; the installer runs from folders others may write
// to. So its manifest names no assembly, and the first step after the DLL
// search is narrowed makes an activation context from a manifest resource of
// the installer's own loaded image (the file on disk is not read again), with
// the private assemblies looked for only in the system folder, and keeps it
// active on the main thread for the life of the process (the layer's threads
// take their creator's). Common controls are loaded by name only under that
// context, so the library comes from the system's assembly store, or without
// it from the system folder (the search is narrowed), never from the
// program's folder.
#pragma once

#include <windows.h>

namespace winlib {

// Creates and activates the context; false when the system refused it, or
// when an assembly of it lies outside the Windows folder: then nothing is
// active and the windows show version 5 of the controls. Called once, before
// any window.
bool EnterCommonControls6();

// InitCommonControlsEx of the library bound now (version 6 under the
// context), loaded on first use; nothing when it cannot be loaded.
void InitCommonControlsOf(DWORD classes);

}  // namespace winlib

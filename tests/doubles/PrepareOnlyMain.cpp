// Test-build entry: the installer's start-up up to the end of the checks
// before the wizard, then the end. Used to time the start-up; with the
// argument "--no-common-controls" (the benchmark's baseline) the binding of
// common controls 6 is left out.
#include <windows.h>
#include <ole2.h>

#include <cstring>

#include "driver/Commons.h"
#include "driver/VQSetupIni.h"
#include "support/SafeLoading.h"
#include "winlib/CommonControls.h"
#include "wizard/VQSetupForm.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    vq::RestrictDllSearch();  // before anything loads a library
    vq::BeginPackageCheck();  // the file read and digested on threads of its own meanwhile
    if (!std::strstr(GetCommandLineA(), "--no-common-controls")) {
        winlib::EnterCommonControls6();  // before any window: common controls 6, from the system only
    }
    vq::InitCommons();
    OleInitialize(nullptr);
    const bool goOn = vq::PrepareSetup();
    vq::DropWizard();
    OleUninitialize();
    vq::DoneCommons();
    return goOn ? 0 : 1;
}

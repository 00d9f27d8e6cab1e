// Program entry of the installer: start-up checks, the wizard, the
// installation, and the orderly end. The exit code is 0 on every path.
#include <windows.h>
#include <ole2.h>

#include "driver/Commons.h"
#include "driver/VQSetupIni.h"
#include "support/SafeLoading.h"
#include "winlib/CommonControls.h"
#include "wizard/VQSetupForm.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    vq::RestrictDllSearch();  // before anything loads a library
    vq::BeginPackageCheck();  // the file read and digested on threads of its own meanwhile
    winlib::EnterCommonControls6();  // before any window: common controls 6, from the system only
    vq::InitCommons();
    OleInitialize(nullptr);  // COM on the main thread, single-threaded apartment
    if (vq::PrepareSetup()) {
        vq::RunWizard();
        vq::FinishSetup();
    }
    vq::DropWizard();
    OleUninitialize();
    vq::DoneCommons();
    return 0;
}

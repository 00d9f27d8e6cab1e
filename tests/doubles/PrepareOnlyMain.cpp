// Test-build entry: the installer's start-up up to the end of the checks
// before the wizard, then the end. Used to time the start-up.
#include <windows.h>
#include <ole2.h>

#include "driver/Commons.h"
#include "driver/VQSetupIni.h"
#include "support/SafeLoading.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    vq::RestrictDllSearch();  // before anything loads a library
    vq::InitCommons();
    OleInitialize(nullptr);
    const bool goOn = vq::PrepareSetup();
    OleUninitialize();
    vq::DoneCommons();
    return goOn ? 0 : 1;
}

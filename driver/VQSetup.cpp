// Program entry of the installer.
#include <windows.h>
#include <objbase.h>

#include "driver/Commons.h"
#include "driver/VQSetupIni.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    vq::InitCommons();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    vq::CheckPackageIntegrity();
    CoUninitialize();
    vq::DoneCommons();
    return 0;
}

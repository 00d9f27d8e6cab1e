// Test-build entry: the installer's start-up and its wizard, as the product
// runs them, and in place of the installation the wizard's answer written to
// "wizard-result.txt" beside the executable, one "name=value" line each.
#include <windows.h>
#include <ole2.h>

#include <fstream>
#include <string>

#include "driver/Commons.h"
#include "driver/VQSetupIni.h"
#include "support/SafeLoading.h"
#include "winlib/CommonControls.h"
#include "wizard/VQSetupForm.h"

namespace {

void WriteWizardResult() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path);
    file = file.substr(0, file.find_last_of('\\') + 1) + "wizard-result.txt";
    const vq::TSetupContext& c = vq::SetupContext;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "InstallConfirmed=" << (c.InstallConfirmed ? 1 : 0) << "\r\n"
        << "CreateDesktopIcon=" << (c.CreateDesktopIcon ? 1 : 0) << "\r\n"
        << "RunAfterInstall=" << (c.RunAfterInstall ? 1 : 0) << "\r\n"
        << "InstallDir=" << c.InstallDir << "\r\n";
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    vq::RestrictDllSearch();  // before anything loads a library
    vq::BeginPackageCheck();  // the file read and digested on threads of its own meanwhile
    winlib::EnterCommonControls6();  // before any window: common controls 6, from the system only
    vq::InitCommons();
    OleInitialize(nullptr);
    if (vq::PrepareSetup()) {
        vq::RunWizard();
        WriteWizardResult();
    }
    vq::DropWizard();
    OleUninitialize();
    vq::DoneCommons();
    return 0;
}

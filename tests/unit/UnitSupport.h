// Helpers shared by the unit tests of every area: SetupContext as a test
// starts from, the texts the installer shows, and the progress window as
// another thread sees it.
#pragma once

#include <windows.h>

#include <string>

namespace unittest {

// Empties SetupContext, as before the module starts.
void ClearSetupContext();
// Empties SetupContext, starts the module (InitCommons, this locale's choice)
// and names the product as its definition does.
void ResetSetupContext();

// The text a CP1251 literal shows in a box or window, in UTF-8.
std::string Shown(const std::string& cp1251);
// The message of a file that could not be written, in this run's language.
std::string InstallFailure(const std::string& path);

// The progress window as another thread sees it.
struct ProgressView {
    HWND window = nullptr;
    HWND status = nullptr;
    HWND bar = nullptr;
    bool visible = false;
    std::string caption;     // as the system holds it, in UTF-8
    std::string statusText;  // the same
    int maximum = 0;
    int position = 0;
    RECT rect = {};
};
HWND FindProgressWindow();
ProgressView ReadProgress();
// Where the window stands when it is centred on the primary screen.
POINT ProgressCentre();

}  // namespace unittest

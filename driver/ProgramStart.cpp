// The one place that starts the installed program: with a token the caller
// chose, never with the installer's own. A seam: a test build puts a double
// here that records the token it is handed.
#include "VQSetupIni.h"

#include <windows.h>

#include "winlib/OwnedHandle.h"
#include "winlib/TextUtil.h"

namespace vq {

bool StartProgramWithToken(HANDLE token, const std::string& program, const std::string& folder) {
    const winlib::WideText application = winlib::WideFromAnsi(program);
    winlib::WideText commandLine = winlib::WideFromAnsi("\"" + program + "\"");
    const winlib::WideText currentFolder = winlib::WideFromAnsi(folder);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessWithTokenW(token, 0, application.data(), commandLine.data(), 0, nullptr,
                                 folder.empty() ? nullptr : currentFolder.data(), &startup, &process)) {
        return false;
    }
    // Nothing waits for the program: its handles are closed at once.
    const winlib::Handle processHandle(process.hProcess);
    const winlib::Handle threadHandle(process.hThread);
    return true;
}

}  // namespace vq

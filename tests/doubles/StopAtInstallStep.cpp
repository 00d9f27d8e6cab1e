// Test double: the run stops at the step that the environment variable
// VQ_STOP_AT names, "step" or "step:file" (the file name at the end of the
// step's path, any case), the way a cut-off stops it: it sets the named event
// "VQTest.StepReached" and waits there until the test ends the process.
#include <windows.h>

#include <string>

#include "engine/SetupRim.h"

namespace vq {

void AtInstallStep(const char* step, const std::string& path) {
    char wanted[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("VQ_STOP_AT", wanted, sizeof(wanted));
    if (length == 0 || length >= sizeof(wanted)) return;
    const std::string stop = wanted;
    const size_t colon = stop.find(':');
    if (stop.substr(0, colon) != step) return;
    if (colon != std::string::npos) {
        const std::string file = "\\" + stop.substr(colon + 1);
        if (path.size() < file.size() || _stricmp(path.c_str() + path.size() - file.size(), file.c_str()) != 0) return;
    }
    HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, "VQTest.StepReached");
    if (reached) SetEvent(reached);
    Sleep(INFINITE);
}

}  // namespace vq

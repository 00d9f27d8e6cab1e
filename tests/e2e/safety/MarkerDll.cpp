// A DLL that leaves a trace when it is loaded: "NAME.dll.ran" beside itself,
// holding the path of the program that loaded it. Copies of it under the
// names of system libraries are planted beside the installer; a trace means
// that the installer's process (or a program it started) ran planted code.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t self[MAX_PATH + 8] = {};
    const DWORD length = GetModuleFileNameW(module, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    lstrcatW(self, L".ran");
    wchar_t program[MAX_PATH] = {};
    const DWORD programLength = GetModuleFileNameW(nullptr, program, MAX_PATH);
    HANDLE trace = CreateFileW(self, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (trace != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(trace, program, programLength * sizeof(wchar_t), &written, nullptr);
        WriteFile(trace, L"\r\n", 2 * sizeof(wchar_t), &written, nullptr);
        CloseHandle(trace);
    }
    return TRUE;
}

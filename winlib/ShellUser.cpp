#include "winlib/ShellUser.h"

namespace winlib {

Handle ShellUserToken(TOKEN_TYPE type, DWORD access) {
    HWND shell = GetShellWindow();
    if (!shell) return Handle();
    DWORD shellProcessId = 0;
    GetWindowThreadProcessId(shell, &shellProcessId);
    if (shellProcessId == 0 || shellProcessId == GetCurrentProcessId()) return Handle();
    Handle shellProcess(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellProcessId));
    if (!shellProcess) return Handle();
    Handle shellToken;
    if (!OpenProcessToken(shellProcess.Get(), TOKEN_DUPLICATE, shellToken.Receive())) return Handle();
    Handle token;
    if (!DuplicateTokenEx(shellToken.Get(), access, nullptr, SecurityImpersonation, type, token.Receive())) {
        return Handle();
    }
    return token;
}

ActingAsShellUser::ActingAsShellUser() {
    const Handle token = ShellUserToken(TokenImpersonation, TOKEN_QUERY | TOKEN_IMPERSONATE);
    active_ = token && SetThreadToken(nullptr, token.Get());
}

ActingAsShellUser::~ActingAsShellUser() {
    if (active_) RevertToSelf();
}

}  // namespace winlib

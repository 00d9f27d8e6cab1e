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

bool TokenIsElevated(HANDLE token, bool& known) {
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    known = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) != FALSE;
    return known && elevation.TokenIsElevated != 0;
}

namespace {

// The filtered token linked to this process's full one, as a primary token;
// empty where the token is not split or the linked one is elevated too.
Handle LinkedFilteredToken(DWORD access) {
    Handle own;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.Receive())) return Handle();
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    if (!GetTokenInformation(own.Get(), TokenElevationType, &type, sizeof(type), &size) ||
        type != TokenElevationTypeFull) {
        return Handle();
    }
    TOKEN_LINKED_TOKEN linked = {};
    if (!GetTokenInformation(own.Get(), TokenLinkedToken, &linked, sizeof(linked), &size)) return Handle();
    const Handle filtered(linked.LinkedToken);
    Handle token;
    if (!DuplicateTokenEx(filtered.Get(), access | TOKEN_QUERY, nullptr, SecurityImpersonation, TokenPrimary,
                          token.Receive())) {
        return Handle();
    }
    bool known = false;
    if (TokenIsElevated(token.Get(), known) || !known) return Handle();
    return token;
}

}  // namespace

Handle UnelevatedUserToken(DWORD access) {
    if (Handle shell = ShellUserToken(TokenPrimary, access)) return shell;
    return LinkedFilteredToken(access);
}

ActingAsShellUser::ActingAsShellUser() {
    const Handle token = ShellUserToken(TokenImpersonation, TOKEN_QUERY | TOKEN_IMPERSONATE);
    active_ = token && SetThreadToken(nullptr, token.Get());
}

ActingAsShellUser::~ActingAsShellUser() {
    if (active_) RevertToSelf();
}

}  // namespace winlib

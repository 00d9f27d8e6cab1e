// The rights of the user at the desktop: the token of the desktop's shell,
// which runs without the elevation that an installer runs with where the
// system splits a user's rights. An elevated program takes it to start a
// program as that user, and to act on ground the user owns (the user's own
// Start menu) with no more rights than the user's own, so that a folder the
// user redirected elsewhere can only lead to what the user could do anyway.
#pragma once

#include <windows.h>

#include "winlib/OwnedHandle.h"

namespace winlib {

// A copy of the shell's token of the given type (TokenPrimary to start a
// program, TokenImpersonation to act on this thread); empty where the system
// runs no shell, the shell is this process, or its token cannot be taken.
Handle ShellUserToken(TOKEN_TYPE type, DWORD access);

// A primary token of the desktop user's unelevated rights, to start a program
// with: the shell's token where there is one, else the filtered token that
// the system linked to this process's elevated one (where UAC split the
// user's rights), and only when that token is really not elevated. Empty when
// neither is at hand: never this process's own token.
Handle UnelevatedUserToken(DWORD access);

// Whether the token is elevated; false when that cannot be told (`known`).
bool TokenIsElevated(HANDLE token, bool& known);

// This thread acts with the shell user's token while the object lives, where
// that token is at hand; otherwise it keeps the process's own.
class ActingAsShellUser {
public:
    ActingAsShellUser();
    ~ActingAsShellUser();
    ActingAsShellUser(const ActingAsShellUser&) = delete;
    ActingAsShellUser& operator=(const ActingAsShellUser&) = delete;
    bool Active() const { return active_; }

private:
    bool active_ = false;
};

}  // namespace winlib

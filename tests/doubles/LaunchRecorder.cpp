// Test double: the program start records the token it is handed (elevated or
// not, primary or not, the installer's own or another), then refuses, as the
// system does where that token cannot start a program.
#include "LaunchRecorder.h"

#include "driver/VQSetupIni.h"
#include "winlib/OwnedHandle.h"
#include "winlib/ShellUser.h"

namespace launchtest {

std::vector<StartCall> calls;

namespace {

bool SameToken(HANDLE a, HANDLE b) {
    TOKEN_STATISTICS first = {}, second = {};
    DWORD size = 0;
    return GetTokenInformation(a, TokenStatistics, &first, sizeof(first), &size) &&
           GetTokenInformation(b, TokenStatistics, &second, sizeof(second), &size) &&
           first.TokenId.LowPart == second.TokenId.LowPart && first.TokenId.HighPart == second.TokenId.HighPart;
}

}  // namespace

}  // namespace launchtest

namespace vq {

bool StartProgramWithToken(HANDLE token, const std::string& program, const std::string& folder) {
    launchtest::StartCall call;
    call.program = program;
    call.folder = folder;
    call.elevated = winlib::TokenIsElevated(token, call.elevationKnown);
    TOKEN_TYPE type = TokenImpersonation;
    DWORD size = 0;
    call.primary = GetTokenInformation(token, TokenType, &type, sizeof(type), &size) && type == TokenPrimary;
    winlib::Handle own;
    call.installersOwn = !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.Receive()) ||
                         launchtest::SameToken(token, own.Get());
    launchtest::calls.push_back(call);
    return false;
}

}  // namespace vq

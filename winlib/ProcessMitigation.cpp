/*
 * Asks the system to apply the redirection trust policy to the calling process, finding the entry
 * point by name so that the program has no import that could stop it loading.
 */
#include "winlib/ProcessMitigation.h"

#include <windows.h>

namespace winlib {

bool EnforceRedirectionTrust() {
    using SetPolicy = BOOL(WINAPI*)(PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto set = kernel ? reinterpret_cast<SetPolicy>(
                                  reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessMitigationPolicy")))
                            : nullptr;
    if (!set) return false;
    PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY policy = {};
    // The structure starts zeroed, so no other flag is set.
    policy.EnforceRedirectionTrust = 1;
    return set(ProcessRedirectionTrustPolicy, &policy, sizeof(policy)) != FALSE;
}

}  // namespace winlib

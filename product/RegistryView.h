// The registry view that holds the product's uninstall entry: the installer
// writes it there and the uninstaller looks for it there. One rule for both.
//
// The installer takes the 64-bit view when the name it builds for the running
// Windows (support/WinVer) contains " 64". On every Windows that name holds
// " 64" exactly when it ends in " 64-bit": an extended version record of major
// version 6 (what a program without a compatibility section in its manifest
// is told on Vista and every later Windows) on an x64 processor. Windows XP
// Professional x64 and the x64 editions of Server 2003 report 5.2 and are
// named "... x64": the entry lies in the 32-bit view there, as on Itanium and
// 64-bit ARM.
#pragma once

namespace product {

constexpr unsigned kArchitectureAmd64 = 9;  // PROCESSOR_ARCHITECTURE_AMD64

// The facts the rule takes, as a 32-bit program without a compatibility
// section in its manifest gets them.
struct WindowsSeen {
    bool nt;                     // the version record's platform is the NT family
    bool extendedRecord;         // the extended version record was obtained
    unsigned long major;         // its major version
    unsigned nativeArchitecture; // wProcessorArchitecture of the native system information
};

constexpr bool EntryIn64BitView(const WindowsSeen& windows) {
    return windows.nt && windows.extendedRecord && windows.major == 6 &&
           windows.nativeArchitecture == kArchitectureAmd64;
}

}  // namespace product

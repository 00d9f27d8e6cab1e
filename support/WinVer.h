// Naming of the running Windows product from the version record, the native
// processor architecture, a few registry values and the output of "ver".
// The installer uses the name for one decision: Is64BitWindows (" 64" in it).
// The naming rules read their inputs through WindowsFacts, so that the same
// code runs against the live system and against recorded inputs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vq {

class WindowsFacts {
public:
    virtual ~WindowsFacts() = default;
    // The version record; false when none can be had. `extended` tells whether
    // the extended record (suite mask, product type) was obtained.
    virtual bool Version(OSVERSIONINFOEXA& info, bool& extended) = 0;
    virtual WORD NativeArchitecture() = 0;
    virtual int Metric(int index) = 0;
    // "ProductName" under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion, 64-bit view.
    virtual bool ProductName(std::string& value) = 0;
    // "ProductType" under HKLM\SYSTEM\CurrentControlSet\Control\ProductOptions.
    virtual bool ProductOptionsType(std::string& value, DWORD& type) = 0;
    // Whether HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Hotfix\Q246009 opens.
    virtual bool HasHotfixQ246009() = 0;
    virtual std::string VerText() = 0;
};

// The live system.
class SystemWindowsFacts : public WindowsFacts {
public:
    bool Version(OSVERSIONINFOEXA& info, bool& extended) override;
    WORD NativeArchitecture() override;
    int Metric(int index) override;
    bool ProductName(std::string& value) override;
    bool ProductOptionsType(std::string& value, DWORD& type) override;
    bool HasHotfixQ246009() override;
    std::string VerText() override;
};

bool QueryWindowsVersion(WindowsFacts& facts, std::string& name, std::string& servicePack);
std::string GetWindowsName(WindowsFacts& facts, bool& is64Bit);

// Against the live system; GetWindowsName also sets SetupContext.Is64BitWindows.
bool QueryWindowsVersion(std::string& name, std::string& servicePack);
std::string GetWindowsName();

// Runs `command` in the system's own command interpreter, hidden, and returns
// its output line by line, each line ended by "\r\n", in the ANSI code page.
std::string CaptureCommandOutput(const std::string& command);

// The line rule of the capture: every line of `text` (ended by CR LF, LF or CR,
// the last one possibly by the end of the text) followed by "\r\n"; at least
// one line, so an empty text gives "\r\n".
std::string JoinOutputLines(const std::string& text);

// The version number inside a "ver" text, as the naming table takes it.
std::string VerNumber(const std::string& verText);

}  // namespace vq

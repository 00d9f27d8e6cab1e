// Shared helpers of the end-to-end tests: where the built programs are, the
// paths as Windows sees them, starting the installer, and reading what an
// installation left behind.
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testdriver/TestDriver.h"

namespace e2e {

// A path of the build machine (/work/...) as Wine's Windows programs see it.
std::string WindowsPath(const std::string& unixPath);
// The value of an environment variable that CTest set for the test ("" when unset).
std::string Env(const char* name);
// An environment variable naming a build-machine path, as a Windows path.
std::string EnvPath(const char* name);
bool RussianRun();
bool Win64Run();

std::vector<unsigned char> ReadFileBytes(const std::string& path);
// The NAME=VALUE lines the wizard's test build writes (Windows-1251), read as UTF-8.
std::map<std::string, std::string> ReadWizardResult(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool FileExists(const std::string& path);
// Every process of the uninstaller's file name, the finishing copy among them, has ended.
bool NoUninstallerRuns();
bool FolderExists(const std::string& path);
// A fresh folder below the prefix's temporary folder.
std::string FreshTempFolder(const std::string& name);
void RemoveTree(const std::string& folder);

// Raw registry access in the native view, independent of the installer's code.
std::optional<std::string> RegRead(HKEY root, const std::string& key, const std::string& name,
                                   DWORD* type = nullptr);
bool RegKeyExists(HKEY root, const std::string& key, REGSAM view = KEY_WOW64_64KEY);
void RegWrite(HKEY root, const std::string& key, const std::string& name, const std::string& value);
void RegDeleteTreeAt(HKEY root, const std::string& key, REGSAM view = KEY_WOW64_64KEY);
// A text value (REG_SZ) in the native view as the registry holds it (UTF-16),
// given as UTF-8; nullopt when it is missing or no text.
std::optional<std::string> RegReadText(HKEY root, const std::string& key, const std::string& name);

// A shell link read through IShellLinkW (COM initialised by the caller), its
// texts in UTF-8; nullopt when it is missing or cannot be loaded.
struct ShellLink {
    std::string target, folder, description, icon;
    int iconIndex = -1;
    int showCommand = -1;
    int showCommandField = -1;  // the header's field at byte offset 60
};
std::optional<ShellLink> ReadShellLink(const std::wstring& path);

// Restores a registry value as it was when the guard ends.
class SavedRegValue {
public:
    SavedRegValue(HKEY root, std::string key, std::string name);
    ~SavedRegValue();

private:
    HKEY root_;
    std::string key_, name_;
    std::vector<BYTE> data_;
    DWORD type_ = 0;
    bool existed_ = false;
};

// Runs a program and returns what it printed (standard output and error).
std::string CaptureOutput(const std::string& commandLine, int timeoutMs = 30000);

// Waits for the box and expects its caption, its text and its buttons.
std::optional<vqtest::MessageBoxInfo> ExpectBox(DWORD processId, const std::string& caption,
                                                const std::string& text, int timeoutMs = 15000);

// Expects `box` to be the installer's only window while it shows a start-up
// failure: nothing else of the process visible, and no window of the wizard
// (class "TSetupForm") at all, shown or hidden.
void ExpectBoxAlone(DWORD processId, const vqtest::MessageBoxInfo& box);

// Whether the installer went on past its start-up checks: a window of its own
// other than a message box appears, or it ends by itself having shown no box.
bool WentOnPastStartup(vqtest::Process& installer, int timeoutMs = 15000);

// A file of the payload the installer under test carries (VQ_PAYLOAD_DIR).
std::string PayloadFile(const std::string& name);
// Where the installer puts its shortcuts, from the shell folders it reads, and
// the names of the Start-menu files in the run's language (UTF-8).
std::string ShellFolder(HKEY root, const char* name);
std::string StartMenuDir();
std::string DesktopLink();

// Every trace of an installation, gone before and after each test: a running
// copy of the program, the uninstall entry in both registry views, `folder`
// and the default install folder, the Start-menu folder and the desktop link.
void RemoveInstallation(const std::string& folder);
std::string UninstallLinkName();
std::string WebsiteLinkName();

// A running copy of the program that ignores WM_QUIT: it holds the program's
// mapping and a main window of its class, on a thread of this process, until
// the guard ends.
class ProgramThatIgnoresQuit {
public:
    ProgramThatIgnoresQuit();
    ~ProgramThatIgnoresQuit();
    int QuitsIgnored() const { return quitsIgnored_.load(); }

private:
    HANDLE mapping_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> quitsIgnored_{0};
    std::thread thread_;
};

}  // namespace e2e

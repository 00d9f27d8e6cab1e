#include "SetupRim.h"

#include <windows.h>

#include "driver/Commons.h"

namespace vq {

namespace {

constexpr const char* kCurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion\\";
constexpr const char* kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kUninstallSubkey = "Uninstall\\";

bool IsNtPlatform() {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
#pragma GCC diagnostic pop
}

// Reads `name` of the open key into `target` when the value exists.
void ReadIfPresent(winlib::RegistryAccessor& registry, const char* name, std::string& target) {
    if (registry.ValueExists(name)) target = registry.ReadString(name);
}

// Closes the shared accessor's key when a step ends, also by an exception.
struct KeyCloser {
    winlib::RegistryAccessor& registry;
    ~KeyCloser() { registry.CloseKey(); }
};

// Looks for an earlier installation's entry under `key`.
bool LookUpEarlierInstallation(winlib::RegistryAccessor& registry, const std::string& key) {
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    KeyCloser closer{registry};
    registry.OpenKey(key, false);
    if (!registry.ValueExists("UninstallString")) return false;
    std::string folder;
    if (!FolderOfUninstallString(registry.ReadString("UninstallString"), folder)) return false;
    SetupContext.InstallDir = folder;
    return true;
}

// The "WOW6432Node\" form of a key path: inserted behind its first "\".
std::string Wow64Form(const std::string& key) {
    const size_t slash = key.find('\\');
    if (slash == std::string::npos) return key;
    return key.substr(0, slash + 1) + "WOW6432Node\\" + key.substr(slash + 1);
}

}  // namespace

void AddTrailingBackslash(std::string& path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
}

std::string StripTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

bool FolderOfUninstallString(const std::string& value, std::string& folder) {
    if (value.size() >= 2 && value.front() == '"') {
        const size_t closing = value.find('"', 1);
        if (closing != std::string::npos) return FolderOfUninstallString(value.substr(1, closing - 1), folder);
    }
    // The last character is never examined; the search runs from the one before it.
    if (value.size() < 2) return false;
    const size_t slash = value.find_last_of('\\', value.size() - 2);
    if (slash == std::string::npos) return false;
    folder = value.substr(0, slash + 1);
    return true;
}

bool DiscoverFolders() {
    TSetupContext& c = SetupContext;
    winlib::RegistryAccessor& registry = *c.Registry;
    try {
        c.CommonProgramsDir.clear();

        std::string programFiles;
        {
            registry.SetRootKey(HKEY_LOCAL_MACHINE);
            KeyCloser closer{registry};
            registry.OpenKey(kCurrentVersionKey, false);
            ReadIfPresent(registry, "ProgramFilesDir", programFiles);
            AddTrailingBackslash(programFiles);
        }

        c.IsAdmin = UserIsAdministrator();

        {
            registry.SetRootKey(HKEY_LOCAL_MACHINE);
            KeyCloser closer{registry};
            registry.OpenKey(kShellFoldersKey, false);
            c.CommonDesktopDir.clear();
            ReadIfPresent(registry, "Common Desktop", c.CommonDesktopDir);
            AddTrailingBackslash(c.CommonDesktopDir);
            if (IsNtPlatform()) {
                ReadIfPresent(registry, "Common Programs", c.CommonProgramsDir);
                AddTrailingBackslash(c.CommonProgramsDir);
            }
        }

        {
            registry.SetRootKey(HKEY_CURRENT_USER);
            KeyCloser closer{registry};
            registry.OpenKey(kShellFoldersKey, false);
            ReadIfPresent(registry, "Programs", c.UserProgramsDir);
            AddTrailingBackslash(c.UserProgramsDir);
        }

        c.UninstallKey = std::string(kCurrentVersionKey) + kUninstallSubkey;
        if (c.CommonProgramsDir.size() < 2) c.CommonProgramsDir = c.UserProgramsDir;
        c.StartMenuDir = c.CommonProgramsDir + (c.RussianLocale ? c.ProgramName : c.ProgramNameEn) + "\\";
        c.UserStartMenuDir = c.UserProgramsDir + c.ProgramName + "\\";
        c.UserStartMenuDirEn = c.UserProgramsDir + c.ProgramNameEn + "\\";
        c.InstallDir = programFiles + c.ShortName;

        const bool found = LookUpEarlierInstallation(registry, c.UninstallKey + c.ShortName);
        c.WowUninstallKey.clear();
        if (!found) {
            const std::string wowKey = Wow64Form(c.UninstallKey) + c.ShortName;
            if (LookUpEarlierInstallation(registry, wowKey)) c.WowUninstallKey = wowKey;
        }
        AddTrailingBackslash(c.InstallDir);
        return true;
    } catch (const winlib::RegistryError&) {
        ShowErrorMessage("No access to system registry", "Нет доступа к системному реестру");
        return false;
    }
}

}  // namespace vq

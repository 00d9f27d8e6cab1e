// The system's folders and an earlier installation: where Program Files, the
// desktop and the Start menu are, which uninstall entry names an installed
// copy, and the folder and Start-menu names derived from them.
#include "SetupRim.h"

#include <windows.h>

#include <string>

#include "driver/Commons.h"
#include "product/Product.h"
#include "winlib/Folders.h"
#include "winlib/OwnedHandle.h"
#include "winlib/TextUtil.h"

namespace vq {

namespace {

using product::kCurrentVersionKey;
using product::kShellFoldersKey;
using product::kUninstallSubkey;

bool IsNtPlatform() {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
#pragma GCC diagnostic pop
}

// Reads the folder path `name` of the open key into `target` when the value
// exists. Read as UTF-16: a folder whose name the ANSI code page cannot write
// (a Cyrillic user name under a Western code page) comes as its short form,
// not with "?" in place of its letters.
void ReadFolderIfPresent(winlib::RegistryAccessor& registry, const char* name, std::string& target) {
    if (registry.ValueExists(name)) target = winlib::AnsiPath(registry.ReadWideString(name).data());
}

// Looks for an earlier installation's entry under `key`.
bool LookUpEarlierInstallation(winlib::RegistryAccessor& registry, const std::string& key) {
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    winlib::KeyCloser closer(registry);
    registry.OpenKey(key, false);
    if (!registry.ValueExists("UninstallString")) return false;
    std::string value;
    try {
        value = registry.ReadString("UninstallString");
    } catch (const winlib::RegistryError&) {
        return false;  // not text (another type, damaged data): no usable earlier installation
    }
    std::string folder;
    if (!FolderOfUninstallString(value, folder)) return false;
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

bool LookUpFolders() {
    TSetupContext& c = SetupContext;
    winlib::RegistryAccessor& registry = *c.Registry;
    try {
        c.CommonProgramsDir.clear();

        std::string programFiles;
        {
            registry.SetRootKey(HKEY_LOCAL_MACHINE);
            winlib::KeyCloser closer(registry);
            registry.OpenKey(kCurrentVersionKey, false);
            ReadFolderIfPresent(registry, "ProgramFilesDir", programFiles);
            AddTrailingBackslash(programFiles);
        }

        c.IsAdmin = UserIsAdministrator();

        {
            registry.SetRootKey(HKEY_LOCAL_MACHINE);
            winlib::KeyCloser closer(registry);
            registry.OpenKey(kShellFoldersKey, false);
            c.CommonDesktopDir.clear();
            ReadFolderIfPresent(registry, "Common Desktop", c.CommonDesktopDir);
            AddTrailingBackslash(c.CommonDesktopDir);
            if (IsNtPlatform()) {
                ReadFolderIfPresent(registry, "Common Programs", c.CommonProgramsDir);
                AddTrailingBackslash(c.CommonProgramsDir);
            }
        }

        {
            registry.SetRootKey(HKEY_CURRENT_USER);
            winlib::KeyCloser closer(registry);
            registry.OpenKey(kShellFoldersKey, false);
            ReadFolderIfPresent(registry, "Programs", c.UserProgramsDir);
            AddTrailingBackslash(c.UserProgramsDir);
        }

        c.UninstallKey = std::string(kCurrentVersionKey) + kUninstallSubkey;
        if (c.CommonProgramsDir.size() < 2) c.CommonProgramsDir = c.UserProgramsDir;
        c.StartMenuDir = c.CommonProgramsDir + (c.RussianLocale ? c.ProgramName : c.ProgramNameEn) + "\\";
        c.UserStartMenuDir = c.UserProgramsDir + c.ProgramName + "\\";
        c.UserStartMenuDirEn = c.UserProgramsDir + c.ProgramNameEn + "\\";
        c.ProgramFilesDir = programFiles;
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
        return false;
    }
}

void ReportNoRegistryAccess() { ShowErrorMessage("No access to system registry", "Нет доступа к системному реестру"); }

bool DiscoverFolders() {
    if (LookUpFolders()) return true;
    ReportNoRegistryAccess();
    return false;
}

}  // namespace vq

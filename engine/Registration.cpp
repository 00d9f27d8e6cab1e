// Registration and shortcuts: the product's uninstall entry, the old
// Start-menu folders removed, the files written, the shell links and the
// web-site link made, the installed size recorded.
#include "SetupRim.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/Commons.h"
#include "engine/FolderStanding.h"
#include "product/Product.h"
#include "winlib/Folders.h"
#include "winlib/OwnedHandle.h"
#include "winlib/SafeDelete.h"
#include "winlib/ShellUser.h"
#include "winlib/TextUtil.h"

namespace vq {

using winlib::DirectoryExists;
using winlib::IsDeletableFolderPath;
using winlib::OwnText;
using winlib::SystemText;
using winlib::Utf16Text;

namespace {

constexpr const char* kRightsEn =
    "You have no right to add/remove programs!\r\nPlease contact your system administrator.";
constexpr const char* kRightsRu = "У Вас нет права устанавливать программы!\r\nОбратитесь к системному администратору.";

// The uninstall shortcut's target: the file installed as "uninstall.exe"
// (file names compare without regard to case), spelt as the shortcut shows it.
constexpr const char* kUninstallLinkTarget = "Uninstall.exe";

struct NoAdministrator : std::exception {
    const char* what() const noexcept override { return "no administrator"; }
};

// The shell-link identifiers, defined here so that the installer does not
// carry the system's whole table of interface identifiers.
constexpr CLSID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

void WriteInternetShortcut(const Utf16Text& path) {
    winlib::FileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const std::string content = std::string("[InternetShortcut]\r\nURL=") + product::kWebsiteUrl + "\r\n";
    DWORD written = 0;
    WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
}

}  // namespace

void CreateShellLink(const Utf16Text& target, const Utf16Text& linkFile, const Utf16Text& arguments,
                     const Utf16Text& description, int iconIndex) {
    winlib::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkW,
                                link.ReceiveVoid()))) {
        return;
    }
    winlib::ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(kPersistFile, file.ReceiveVoid()))) return;
    link->SetPath(target.c_str());
    // The target's folder: everything up to its last "\" (or ":").
    winlib::WideText folder = target.Wide();
    while (folder.size() > 1 && folder[folder.size() - 2] != L'\\' && folder[folder.size() - 2] != L':') {
        folder.erase(folder.end() - 2);
    }
    link->SetWorkingDirectory(folder.data());
    link->SetDescription(description.c_str());
    link->SetArguments(arguments.c_str());
    link->SetShowCmd(SW_SHOW);
    link->SetIconLocation(target.c_str(), iconIndex);
    file->Save(linkFile.c_str(), TRUE);
}

int FolderSizeKb(const std::string& folder) {
    if (folder.empty() || !DirectoryExists(folder)) return -1;
    std::vector<std::string> work;
    uint64_t total = 0;
    std::string current = folder;
    for (size_t index = 0;; ++index) {
        AddTrailingBackslash(current);
        WIN32_FIND_DATAA entry;
        winlib::FindHandle find(FindFirstFileA((current + "*.*").c_str(), &entry));
        if (find) {
            do {
                // A link (a folder link, a junction, a file link) is not walked
                // nor counted: only the real files below the folder count, once,
                // and a link back up cannot make the walk go on for ever.
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0) {
                        work.push_back(current + entry.cFileName);
                    }
                } else {
                    total += (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
                }
            } while (FindNextFileA(find.Get(), &entry));
        }
        if (index >= work.size()) break;
        current = work[index];
    }
    // Counted in 64 bits, so a tree of 4 GiB or more does not wrap to a small size.
    return static_cast<int>(std::min<uint64_t>(total >> 10, 0x7FFFFFFF));
}

// Through the layer's deletion that follows no link: a link standing for the
// folder, or one inside it, goes as a link (or stays where the system cannot
// remove it as one), and nothing of what it points at is touched. Read-only
// entries go too, as the shell's delete takes them: a stale read-only shortcut
// would otherwise keep the new one of its name from being saved.
void DeleteFolderTree(const std::string& folder) {
    const std::string path = StripTrailingBackslash(folder);
    if (!IsDeletableFolderPath(path)) return;
    winlib::DeleteTreeNoFollow(SystemText(path).c_str(), winlib::ReadOnlyEntries::Remove);
}

std::string FormatInstallDate() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    auto twoDigits = [](unsigned value) { return std::string(value < 10 ? "0" : "") + winlib::IntToStr(value); };
    return winlib::IntToStr(now.wYear) + twoDigits(now.wMonth) + twoDigits(now.wDay);
}

bool PerformInstallation(bool createDesktopShortcut) {
    TSetupContext& c = SetupContext;
    const bool ru = c.RussianLocale;
    // Names and descriptions are the program's own texts, the folders the system's.
    const Utf16Text name = OwnText(ru ? c.ProgramName : c.ProgramNameEn);
    const Utf16Text description = OwnText(ru ? c.FullTitleRu : c.FullTitleEn);
    winlib::RegistryAccessor& registry = *c.Registry;
    winlib::FileHandle installFolder;
    bool uninstallerWritten = false;  // uninstall.exe was not there before this run wrote it
    bool writingEntry = false;
    try {
        // A run that stops before its first file takes away the folders made
        // for it (once the folder's hold below has been let go).
        FoldersMadeUnlessKept foldersMade;
        if (!c.IsAdmin) throw NoAdministrator();
        // The entry is written only once the uninstaller it names is there:
        // uninstall.exe is written first, and the entry only once it is in
        // place (a refused entry takes it back, below). A run cut
        // off in between leaves an uninstaller without an entry, which removes
        // itself when started, rather than an entry that nothing can remove.
        // Writing only "UninstallString" late would keep the files' order but
        // leave, after a cut, an entry without it, which the list of installed
        // programs hides and by which the next installation finds no earlier
        // folder. The progress window still shows uninstall.exe at its place in
        // the list.
        // Nothing is written through a link: an install folder that is one, or
        // lies behind one, is refused before anything changes (the wizard
        // checked it; what changed since is said as the reason the
        // installation was not carried out); the folder is then held, so that
        // it cannot be renamed and swapped for a link while the files go in.
        if (!InstallFolderUsableAtRun(c.InstallDir)) return false;
        installFolder = winlib::OpenNoFollow(SystemText(c.InstallDir).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE);
        // Protected where it holds only the product's files, else asked about
        // again if it became open; no "*.exe.local" left in it.
        if (!PrepareInstallFolder(c.InstallDir)) {
            installFolder.Reset();  // let go, so that the folders made for the run can go
            return false;
        }
        const bool uninstallerThere = winlib::FileExists(c.InstallDir + product::kUninstallerFile);
        if (!WriteUninstallerFirst()) {
            installFolder.Reset();  // let go, so that the folders made for the run can go
            return false;
        }
        uninstallerWritten = !uninstallerThere;
        foldersMade.Keep();
        AtInstallStep("entry", c.UninstallKey + c.ShortName);
        writingEntry = true;
        winlib::KeyCloser closer(registry);
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        registry.OpenKey(c.UninstallKey + c.ShortName, true);
        registry.WriteWideString("DisplayName", name);
        // Quoted: the path may hold blanks, and an unquoted one could start another program.
        registry.WriteString("UninstallString", "\"" + c.InstallDir + product::kUninstallerFile + "\"");
        registry.WriteString("DisplayIcon", c.InstallDir + c.ShortName + ".exe");
        registry.WriteString("DisplayVersion", c.VersionText);
        if (c.VersionMajor != -1) registry.WriteInteger("VersionMajor", c.VersionMajor);
        if (c.VersionMinor != -1) registry.WriteInteger("VersionMinor", c.VersionMinor);
        registry.WriteString("InstallLocation", StripTrailingBackslash(c.InstallDir));
        registry.WriteString("InstallDate", FormatInstallDate());
        registry.WriteWideString("Publisher", product::kPublisher.In(ru));
        registry.WriteString("URLInfoAbout", product::kWebsiteUrl);
        const std::string helpLink = std::string(product::kWebsiteUrl) + "/" + c.ShortName + ".htm";
        registry.WriteString("HelpLink", helpLink);
        registry.WriteString("URLUpdateInfo", helpLink);
        registry.WriteInteger("NoModify", 1);
        registry.WriteInteger("NoRepair", 1);
        writingEntry = false;

        // The user's own Start menu is named by the user's registry, which any
        // program of the user can change: its old folders go only inside the
        // user's profile, and with the user's own rights where the desktop's
        // unelevated token is at hand, so a folder redirected elsewhere costs
        // nothing the user could not delete anyway. The all-users folder is
        // the machine's (Common Programs, which only administrators write),
        // unless there is none and it is the user's folder too.
        // Only a name where something stands is looked at further (the
        // profile, the long form of the path): most runs find no old folder,
        // and the English and Russian names are mostly one.
        std::vector<const std::string*> oldUserFolders;
        for (const std::string* folder : {&c.UserStartMenuDirEn, &c.UserStartMenuDir}) {
            const bool repeat = folder != &c.UserStartMenuDirEn && *folder == c.UserStartMenuDirEn;
            if (!repeat && winlib::EntryStands(*folder)) oldUserFolders.push_back(folder);
        }
        if (!oldUserFolders.empty()) {
            const winlib::ActingAsShellUser asUser;
            const std::wstring profile = UserProfileFolder();
            for (const std::string* folder : oldUserFolders) {
                if (IsInsideUserProfile(*folder, profile)) DeleteFolderTree(*folder);
            }
        }
        if (winlib::EntryStands(c.StartMenuDir) &&
            (c.CommonProgramsDir != c.UserProgramsDir || IsInsideUserProfile(c.StartMenuDir))) {
            DeleteFolderTree(c.StartMenuDir);
        }
        CreateDirectoryA(c.StartMenuDir.c_str(), nullptr);
        CreateInstallFolder(c.InstallDir);

        // What follows the files runs within the pause after the last one
        // (each link costs Wine a process start); the progress window still
        // shows the last file meanwhile. A refusal in it is reported once the
        // window is hidden, as before.
        struct Rest {
            const Utf16Text &name, &description;
            winlib::RegistryAccessor& registry;
            bool createDesktopShortcut, ru, refused;
        } rest = {name, description, registry, createDesktopShortcut, ru, false};
        const auto finish = [](void* context) {
            Rest& r = *static_cast<Rest*>(context);
            const TSetupContext& c = SetupContext;
            try {
                // A Start-menu folder that is a link, or reached through one,
                // gets no shortcuts where a user could have planted that link
                // (the user's own Start menu, or a link a user owns), as a
                // failed shortcut gets none: nothing is written through it.
                // An administrator's link in the all-users Start menu is
                // followed. Looked at here, just before the shortcuts go in.
                const bool startMenuOwn =
                    StartMenuTakesShortcuts(c.StartMenuDir, c.CommonProgramsDir == c.UserProgramsDir);
                const Utf16Text program = SystemText(c.InstallDir + c.ShortName + ".exe");
                const Utf16Text startMenu = SystemText(c.StartMenuDir);
                if (startMenuOwn) CreateShellLink(program, startMenu + r.name + ".lnk", "", r.description, 0);
                if (r.createDesktopShortcut) {
                    CreateShellLink(program, SystemText(c.CommonDesktopDir) + r.name + ".lnk", "", r.description, 0);
                }
                if (startMenuOwn) {
                    CreateShellLink(SystemText(c.InstallDir + kUninstallLinkTarget),
                                    startMenu + product::kUninstallLinkName.In(r.ru) + ".lnk", "", r.description, 0);
                }
                const int size = FolderSizeKb(c.InstallDir);
                if (size != -1) r.registry.WriteInteger("EstimatedSize", size);
                r.registry.CloseKey();
                if (!c.WowUninstallKey.empty()) {
                    r.registry.SetRootKey(HKEY_LOCAL_MACHINE);
                    r.registry.DeleteKey(c.WowUninstallKey);
                }
                if (startMenuOwn) WriteInternetShortcut(startMenu + product::kWebsiteLinkName.In(r.ru) + ".url");
            } catch (const std::exception&) {
                r.refused = true;
            }
        };
        if (!InstallFiles(finish, &rest)) return false;
        if (rest.refused) throw NoAdministrator();
        return true;
    } catch (const std::exception&) {
        // A refused entry takes back what was written for it: the uninstaller
        // it was to name and the folders made for it, where they are empty;
        // what was there before stays. The values the registry took before the
        // refused one stay (a registry that refuses one value is no place to
        // count on deleting others); the list of installed programs offers to
        // remove such an entry when its uninstaller is missing.
        if (writingEntry) {
            installFolder.Reset();  // held without delete sharing: the folder could not go
            if (uninstallerWritten) {
                winlib::DeleteFileNoFollow(SystemText(c.InstallDir + product::kUninstallerFile).c_str());
            }
            for (const std::string& folder : InstallFoldersMade()) {
                winlib::DeleteEmptyFolderNoFollow(SystemText(folder).c_str());
            }
        }
        ShowErrorMessage(kRightsEn, kRightsRu);
        return false;
    }
}

}  // namespace vq

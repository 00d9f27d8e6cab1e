#include "SetupRim.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "driver/Commons.h"
#include "support/SetupForm.h"
#include "winlib/Folders.h"
#include "winlib/OwnedHandle.h"
#include "winlib/TextUtil.h"

namespace vq {

using winlib::DirectoryExists;
using winlib::FileExists;
using winlib::IsDeletableFolderPath;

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

bool DiscoverFolders() {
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

// ---- File version probes ----

namespace vq {

namespace {

// A little-endian field of `width` (1 or 2) bytes at `offset` of a file opened
// without sharing; 0 when the file is missing, locked or too short.
int32_t ReadVersionField(const std::string& path, DWORD offset, DWORD width) {
    if (!FileExists(path)) return 0;
    const winlib::FileHandle file(
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    if (SetFilePointer(file.Get(), static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
    unsigned char bytes[2] = {};
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes, width, &read, nullptr) || read < width) return 0;
    int32_t value = 0;
    for (DWORD i = 0; i < width; ++i) value |= static_cast<int32_t>(bytes[i]) << (8 * i);
    return value;
}

// Reads a text file line by line; a line ends at CR LF, LF or CR. Reading past
// the end gives empty lines. The file is closed when the reader goes.
class TextLineReader {
public:
    explicit TextLineReader(const std::string& path)
        : file_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}

    bool IsOpen() const { return file_.Valid(); }
    bool Failed() const { return failed_; }

    void ReadLine(std::string& line) {
        line.clear();
        while (Fill()) {
            const char c = buffer_[position_++];
            if (c == '\n') return;
            if (c == '\r') {
                if (Fill() && buffer_[position_] == '\n') ++position_;
                return;
            }
            line += c;
        }
    }

    bool AtEnd() { return !Fill(); }

private:
    // True when a character is waiting in the buffer.
    bool Fill() {
        if (position_ < buffer_.size()) return true;
        if (atEnd_ || failed_) return false;
        buffer_.resize(64 * 1024);
        DWORD read = 0;
        if (!ReadFile(file_.Get(), &buffer_[0], static_cast<DWORD>(buffer_.size()), &read, nullptr)) {
            failed_ = true;
            read = 0;
        }
        buffer_.resize(read);
        position_ = 0;
        if (read == 0) atEnd_ = true;
        return read > 0;
    }

    winlib::FileHandle file_;
    std::string buffer_;
    size_t position_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
};

}  // namespace

int32_t ReadPakVersion(const std::string& path) { return ReadVersionField(path, 6, 2); }

int32_t ReadCokVersion(const std::string& path) { return ReadVersionField(path, 5, 2); }

int32_t Read3bsVersion(const std::string& path) { return ReadVersionField(path, 6, 1); }

int32_t ReadLanguageFileVersion(const std::string& path) {
    if (!FileExists(path)) return 0;
    int32_t version = 0;
    bool valid = false;
    {
        TextLineReader reader(path);
        if (reader.IsOpen()) {
            std::string line;
            for (;;) {
                reader.ReadLine(line);
                if (!line.empty() && line[0] == '[') {
                    line = winlib::AsciiLower(winlib::Trim(line));
                    if (line.find("langver]") == 1) {  // the version header: its value line follows
                        reader.ReadLine(line);
                        break;
                    }
                }
                if (reader.AtEnd()) break;
            }
            valid = !reader.Failed() && winlib::TryStrToInt(line, version);
        }
    }  // the file is closed before the message shows
    if (!valid) {
        ShowErrorMessage("Can't handle the language support file " + path,
                         "Не удаётся работать с файлом языковой поддержки " + path);
        return 0;
    }
    return version;
}

std::string TempFileNameFor(const std::string& path) {
    // The last character is never examined: "C:\A\B\" gives "C:\A\~B\".
    for (size_t k = path.size() >= 2 ? path.size() - 1 : 0; k > 0; --k) {
        if (path[k - 1] == '\\') return path.substr(0, k) + "~" + path.substr(k);
    }
    return "~" + path;
}

}  // namespace vq

// ---- Resource extraction with downgrade guard ----

namespace vq {

namespace {

// One resource of the installer's own module, loaded and locked; its locked
// bytes are the in-memory copy that gets written. Freed when the holder goes.
class ModuleResource {
public:
    ModuleResource(const std::string& name, const std::string& type) {
        const HMODULE module = GetModuleHandleA(nullptr);
        const HRSRC info = FindResourceA(module, name.c_str(), type.c_str());
        if (!info) return;
        handle_ = LoadResource(module, info);
        if (!handle_) return;
        size_ = SizeofResource(module, info);
        data_ = LockResource(handle_);
    }
    ~ModuleResource() {
        if (handle_) FreeResource(handle_);
    }
    ModuleResource(const ModuleResource&) = delete;
    ModuleResource& operator=(const ModuleResource&) = delete;

    bool Valid() const { return data_ != nullptr; }
    const void* Data() const { return data_; }
    DWORD Size() const { return size_; }

private:
    HGLOBAL handle_ = nullptr;
    const void* data_ = nullptr;
    DWORD size_ = 0;
};

// Creates or overwrites `path` with the `size` bytes at `data` (the resource's
// own locked memory), written in pieces of 256 KiB, each copied first into one
// buffer that the process keeps for all its files. Under Wine, writes straight
// from the pages of the program's image ran well behind a plain copy (a 14 MiB
// package often took 40 ms against CopyFileA's 8 ms, the 240 MiB one up to
// 700 ms), and a single write of a whole package at less than half its speed;
// through one small buffer used again for every piece, each package was
// written as fast as CopyFileA writes it or faster. A file that could not be
// written whole is removed again, so that no truncated copy stays behind under
// the name.
bool WriteWholeFile(const std::string& path, const void* data, DWORD size) {
    constexpr DWORD kPiece = 256 << 10;
    static char* const buffer = static_cast<char*>(VirtualAlloc(nullptr, kPiece, MEM_COMMIT, PAGE_READWRITE));
    winlib::FileHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    const char* next = static_cast<const char*>(data);
    DWORD left = size;
    bool written = true;
    while (left > 0) {
        const DWORD piece = std::min(left, kPiece);
        const char* source = next;
        if (buffer) {
            std::memcpy(buffer, next, piece);
            source = buffer;
        }
        DWORD done = 0;
        if (!WriteFile(file.Get(), source, piece, &done, nullptr) || done != piece) {
            written = false;
            break;
        }
        next += piece;
        left -= piece;
    }
    if (!CloseHandle(file.Release())) written = false;
    if (!written) DeleteFileA(path.c_str());
    return written;
}

bool IsVersionedKind(const std::string& type) {
    return type == "pak" || type == "3bs" || type == "lng" || type == "cok";
}

int32_t ReadVersionOfKind(const std::string& type, const std::string& path) {
    if (type == "pak") return ReadPakVersion(path);
    if (type == "3bs") return Read3bsVersion(path);
    if (type == "cok") return ReadCokVersion(path);
    return ReadLanguageFileVersion(path);
}

// The downgrade question; true when the user answers Yes.
bool ConfirmDowngrade(const std::string& targetPath, const std::string& oldText, const std::string& newText) {
    constexpr UINT style = MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | MB_TOPMOST;  // 0x42024
    int answer;
    if (SetupContext.RussianLocale) {
        const std::string text = "Устанавливаемый файл " + targetPath + "\r\n" +
                                 "более старой версии, чем уже установленный.\r\n\r\n" +
                                 "Действительно ли Вы хотите заменить уже имеющийся\r\n" + "файл версии " + oldText +
                                 " на более старый версии " + newText + "?";
        answer = MessageBoxExA(nullptr, text.c_str(), "Резонный вопрос", style, RussianBoxLanguage);
    } else {
        const std::string text = targetPath + " file installing is of older version\r\n" +
                                 "than the same already installed.\r\n\r\n" +
                                 "Do you really want to replace existing\r\n" + "new file version " + oldText +
                                 " with an older file version " + newText + "?";
        answer = MessageBoxA(nullptr, text.c_str(), "Sound question", style);
    }
    return answer == IDYES;
}

}  // namespace

void ExtractResourceFile(const std::string& resourceName, const std::string& resourceType,
                         const std::string& targetPath, bool guard) {
    const ModuleResource resource(resourceName, resourceType);
    bool older = false;
    bool failed = false;
    if (!resource.Valid()) {
        failed = true;  // a resource the installer lacks is reported like a file that cannot be written
    } else if (guard && IsVersionedKind(resourceType) && FileExists(targetPath)) {
        const std::string temp = TempFileNameFor(targetPath);
        if (!WriteWholeFile(temp, resource.Data(), resource.Size())) {
            failed = true;
        } else {
            bool replace = true;
            // Language files named with "!" are replaced without a look at their versions.
            if (!(resourceType == "lng" && targetPath.find('!') != std::string::npos)) {
                const int32_t newVersion = ReadVersionOfKind(resourceType, temp);
                const int32_t oldVersion = ReadVersionOfKind(resourceType, targetPath);
                older = oldVersion > newVersion;
                if (older) {
                    HideProgress();
                    replace = ConfirmDowngrade(targetPath, winlib::IntToStr(oldVersion), winlib::IntToStr(newVersion));
                }
            }
            if (!replace) {
                DeleteFileA(temp.c_str());
            } else if (!DeleteFileA(targetPath.c_str()) || !MoveFileA(temp.c_str(), targetPath.c_str())) {
                // Nothing reads a temporary copy later: it goes, whatever stays at the target.
                DeleteFileA(temp.c_str());
                failed = true;
            }
        }
    } else if (!WriteWholeFile(targetPath, resource.Data(), resource.Size())) {
        failed = true;
    }
    if (failed) ShowErrorMessage("Can't install file " + targetPath, "Не удается установить файл " + targetPath);
    // After the question the window comes back, its caption and status line blank.
    if (older) ShowProgress("", "");
}

}  // namespace vq

// ---- Installation run ----

namespace vq {

namespace {

constexpr DWORD kFileWaitPauseMs = 128;
constexpr int kFileWaitChecks = 64;

// Pauses until `entry`'s target exists; reports it after the last check.
void WaitForInstalledFile(const FileListEntry& entry) {
    for (int pauses = 1;; ++pauses) {
        Sleep(kFileWaitPauseMs);
        if (pauses > kFileWaitChecks) {
            const std::string file = entry.ResourceName + "." + entry.ResourceType;
            ShowErrorMessage("Can't install file " + file, "Не удается установить файл " + file);
            return;
        }
        if (FileExists(entry.TargetPath)) return;
    }
}

}  // namespace

FileListEntry DeriveFileListEntry(const std::string& entry, const std::string& installDir) {
    FileListEntry result;
    const size_t separator = entry.find_last_of("\\:");
    const std::string fileName = separator == std::string::npos ? entry : entry.substr(separator + 1);
    const size_t dot = fileName.rfind('.');
    result.ResourceName = fileName.substr(0, dot);
    result.ResourceType = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    if (result.ResourceType == "lng") {
        // The code table is named with a "!" in front of "codes"; the search
        // covers the entry only, not a folder name above it.
        std::string name = entry;
        const size_t codes = name.find("codes");
        if (codes != std::string::npos) name.insert(codes, "!");
        result.TargetPath = installDir + "language\\" + name;
    } else if (entry.find('\\') == std::string::npos) {
        result.TargetPath = installDir + entry;
    } else {
        result.TargetPath = entry;
    }
    return result;
}

bool InstallFiles() {
    TSetupContext& c = SetupContext;
    std::string& list = c.InstallFileList;
    const int count = static_cast<int>(std::count(list.begin(), list.end(), ';'));
    if (count == 0) return false;

    ShowProgress(c.RussianLocale ? "Установка файлов " + c.ProgramName + " " + c.VersionText
                                 : c.ProgramNameEn + " " + c.VersionText + " files copying...",
                 "");
    SetPosition(0);
    SetMaximum(count);

    if (list.find(".lng;") != std::string::npos) {
        const std::string folder = c.InstallDir + "language\\";
        if (!DirectoryExists(folder) && !CreateDirectoryA(folder.c_str(), nullptr)) {
            ShowErrorMessage("Can't create " + folder + ".", "Не удаётся создать папку " + folder + ".");
            return false;
        }
    }

    for (int i = 1; i <= count; ++i) {
        const size_t end = list.find(';');
        const FileListEntry entry = DeriveFileListEntry(list.substr(0, end), c.InstallDir);
        SetStatusText(entry.TargetPath);
        ExtractResourceFile(entry.ResourceName, entry.ResourceType, entry.TargetPath, true);
        SetPosition(i);
        WaitForInstalledFile(entry);
        list.erase(0, end + 1);
    }
    HideProgress();
    return true;
}

}  // namespace vq

// ---- Registration and shortcuts ----

namespace vq {

namespace {

constexpr const char* kRightsEn =
    "You have no right to add/remove programs!\r\nPlease contact your system administrator.";
constexpr const char* kRightsRu = "У Вас нет права устанавливать программы!\r\nОбратитесь к системному администратору.";

struct NoAdministrator : std::exception {
    const char* what() const noexcept override { return "no administrator"; }
};

// The shell-link identifiers, defined here so that the installer does not
// carry the system's whole table of interface identifiers.
constexpr CLSID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

void WriteInternetShortcut(const std::string& path) {
    winlib::FileHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const std::string content = std::string("[InternetShortcut]\r\nURL=") + WebsiteUrl + "\r\n";
    DWORD written = 0;
    WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
}

}  // namespace

void CreateShellLink(const std::string& target, const std::string& linkFile, const std::string& arguments,
                     const std::string& description, int iconIndex) {
    winlib::ComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkA,
                                link.ReceiveVoid()))) {
        return;
    }
    winlib::ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(kPersistFile, file.ReceiveVoid()))) return;
    link->SetPath(target.c_str());
    const size_t folderEnd = target.find_last_of("\\:");
    link->SetWorkingDirectory(folderEnd == std::string::npos ? "" : target.substr(0, folderEnd + 1).c_str());
    link->SetDescription(description.c_str());
    link->SetArguments(arguments.c_str());
    link->SetShowCmd(SW_SHOW);
    link->SetIconLocation(target.c_str(), iconIndex);
    file->Save(winlib::WideFromAnsi(linkFile).data(), TRUE);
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

void DeleteFolderTree(const std::string& folder) {
    const std::string path = StripTrailingBackslash(folder);
    if (!DirectoryExists(folder) || !IsDeletableFolderPath(path)) return;
    std::string from = path;
    from.push_back('\0');  // a list of one path, ended by a second NUL
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
    SHFileOperationA(&operation);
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
    const std::string name = ru ? c.ProgramName : c.ProgramNameEn;
    const std::string description = ru ? c.FullTitleRu : c.FullTitleEn;
    winlib::RegistryAccessor& registry = *c.Registry;
    try {
        if (!c.IsAdmin) throw NoAdministrator();
        winlib::KeyCloser closer(registry);
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        registry.OpenKey(c.UninstallKey + c.ShortName, true);
        registry.WriteString("DisplayName", name);
        // Quoted: the path may hold blanks, and an unquoted one could start another program.
        registry.WriteString("UninstallString", "\"" + c.InstallDir + "uninstall.exe\"");
        registry.WriteString("DisplayIcon", c.InstallDir + c.ShortName + ".exe");
        registry.WriteString("DisplayVersion", c.VersionText);
        if (c.VersionMajor != -1) registry.WriteInteger("VersionMajor", c.VersionMajor);
        if (c.VersionMinor != -1) registry.WriteInteger("VersionMinor", c.VersionMinor);
        registry.WriteString("InstallLocation", StripTrailingBackslash(c.InstallDir));
        registry.WriteString("InstallDate", FormatInstallDate());
        registry.WriteString("Publisher", ru ? PublisherNameRu : PublisherNameEn);
        registry.WriteString("URLInfoAbout", WebsiteUrl);
        const std::string helpLink = std::string(WebsiteUrl) + "/" + c.ShortName + ".htm";
        registry.WriteString("HelpLink", helpLink);
        registry.WriteString("URLUpdateInfo", helpLink);
        registry.WriteInteger("NoModify", 1);
        registry.WriteInteger("NoRepair", 1);

        DeleteFolderTree(c.UserStartMenuDirEn);
        DeleteFolderTree(c.UserStartMenuDir);
        DeleteFolderTree(c.StartMenuDir);
        CreateDirectoryA(c.StartMenuDir.c_str(), nullptr);
        CreateDirectoryA(c.InstallDir.c_str(), nullptr);

        if (!InstallFiles()) return false;

        const std::string program = c.InstallDir + c.ShortName + ".exe";
        CreateShellLink(program, c.StartMenuDir + name + ".lnk", "", description, 0);
        if (createDesktopShortcut) CreateShellLink(program, c.CommonDesktopDir + name + ".lnk", "", description, 0);
        CreateShellLink(c.InstallDir + "Uninstall.exe",
                        c.StartMenuDir + (ru ? "Удаление программы" : "Uninstall the program") + ".lnk", "",
                        description, 0);
        const int size = FolderSizeKb(c.InstallDir);
        if (size != -1) registry.WriteInteger("EstimatedSize", size);
        registry.CloseKey();
        if (!c.WowUninstallKey.empty()) {
            registry.SetRootKey(HKEY_LOCAL_MACHINE);
            registry.DeleteKey(c.WowUninstallKey);
        }
        WriteInternetShortcut(c.StartMenuDir + (ru ? "Интернет-сайт программы" : "Program's website") + ".url");
        return true;
    } catch (const std::exception&) {
        ShowErrorMessage(kRightsEn, kRightsRu);
        return false;
    }
}

}  // namespace vq

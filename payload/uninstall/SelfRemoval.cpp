#include "SelfRemoval.h"

#include <windows.h>

#include <cwchar>
#include <utility>
#include <vector>

#include "Holders.h"
#include "product/Product.h"
#include "Text.h"
#include "Work.h"
#include "winlib/OwnedHandle.h"
#include "winlib/SafeDelete.h"
#include "winlib/Security.h"

namespace uninstall {

using namespace product;

namespace {

// The copy's folder lies below the Windows folder's Temp. There every user
// may create entries but may neither delete nor rename the entries of
// others (the folder grants users no delete-child right), and a folder made
// there with the protected descriptor grants users nothing but read and
// execute: no user can swap the folder, put a file (an `uninstall.exe.local`
// or a DLL) into it, or change the copy. The user's own temporary folder is
// the user's to rename and refill, and the install folder's parent may be
// too (an install folder outside Program Files).
std::wstring CopyFolderParent() {
    wchar_t windows[MAX_PATH] = {};
    const UINT size = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (size == 0 || size >= MAX_PATH) return std::wstring();
    return WithBackslash(windows) + L"Temp";
}

// 128 bits from the system's strong generator, as 32 hexadecimal digits;
// empty when the generator is not there.
std::wstring RandomName() {
    using GenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);
    const HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    const auto generate = advapi ? reinterpret_cast<GenRandom>(
                                       reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036")))
                                 : nullptr;
    unsigned char bytes[16] = {};
    if (!generate || !generate(bytes, sizeof(bytes))) return std::wstring();
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring name = L"vq-uninstall-";
    for (unsigned char b : bytes) {
        name += kDigits[b >> 4];
        name += kDigits[b & 15];
    }
    return name;
}

bool ReadWholeFile(const std::wstring& path, std::vector<char>& bytes) {
    winlib::FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size = {};
    if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > 256 * 1024 * 1024) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    return ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
           read == bytes.size();
}

bool WriteAll(HANDLE file, const std::vector<char>& bytes) {
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// Whether the file behind `held` holds exactly `bytes`.
bool HoldsExactly(HANDLE held, const std::vector<char>& bytes) {
    LARGE_INTEGER size = {}, start = {};
    if (!GetFileSizeEx(held, &size) || size.QuadPart != static_cast<LONGLONG>(bytes.size())) return false;
    if (!SetFilePointerEx(held, start, nullptr, FILE_BEGIN)) return false;
    std::vector<char> now(bytes.size());
    DWORD read = 0;
    return ReadFile(held, now.data(), static_cast<DWORD>(now.size()), &read, nullptr) && read == now.size() &&
           now == bytes;
}

bool SameFileObject(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first = {}, second = {};
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

std::wstring ProcessImage(HANDLE process) {
    wchar_t path[32768] = {};
    DWORD size = 32768;
    return QueryFullProcessImageNameW(process, 0, path, &size) ? std::wstring(path, size) : std::wstring();
}

// The copy's folder and file, made by this process and held from their
// creation on: the folder without delete sharing (it cannot be renamed or
// replaced), the file without delete sharing (it cannot be renamed, replaced
// or deleted). What is made is scheduled for deletion at the next start of
// Windows as soon as it exists, so that it goes whatever happens afterwards;
// what does not get started is deleted at once.
class CopyPlace {
public:
    ~CopyPlace() {
        if (!started_) Discard();
    }

    bool MakeFolder() {
        const std::wstring parent = CopyFolderParent();
        DWORD attributes = 0;
        // The parent itself must be a plain folder, reached through no link.
        const winlib::FileHandle parentHeld =
            winlib::OpenNoFollow(parent, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes);
        if (!parentHeld || !(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            return false;
        }
        winlib::ProtectedDescriptor descriptor;
        if (!descriptor.Valid()) return false;
        for (int attempt = 0; attempt < 8 && folder_.empty(); ++attempt) {
            const std::wstring name = RandomName();
            if (name.empty()) return false;
            const std::wstring folder = parent + L"\\" + name;
            // Fails when the name is taken: nothing made by another is used.
            if (CreateDirectoryW(folder.c_str(), descriptor.Attributes())) {
                folder_ = folder;
            } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
                return false;
            }
        }
        if (folder_.empty()) return false;
        folderHeld_ = winlib::OpenNoFollow(folder_, FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_SHARE_READ, &attributes);
        return folderHeld_ && (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }

    // Writes the copy and keeps it held for reading, from then on without
    // write or delete sharing: nobody can change, rename or replace it. The
    // writing handle goes first, as the system's loader shares the file with
    // no writer; that the file held is the one written is checked.
    bool WriteCopy(const std::vector<char>& bytes) {
        file_ = folder_ + L"\\" + Wide(kUninstallerFile);
        BY_HANDLE_FILE_INFORMATION written = {};
        {
            winlib::FileHandle writer(CreateFileW(file_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!writer) {
                file_.clear();
                return false;
            }
            // The file first: the folder goes once it is empty.
            MoveFileExW(file_.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
            MoveFileExW(folder_.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
            if (!WriteAll(writer.Get(), bytes) || !GetFileInformationByHandle(writer.Get(), &written)) return false;
        }
        fileHeld_.Reset(CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION held = {};
        return fileHeld_ && GetFileInformationByHandle(fileHeld_.Get(), &held) &&
               held.dwVolumeSerialNumber == written.dwVolumeSerialNumber &&
               held.nFileIndexHigh == written.nFileIndexHigh && held.nFileIndexLow == written.nFileIndexLow &&
               !(held.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }

    // Starts the copy suspended, checks that what runs is the very file held
    // here with the bytes written into it, and only then lets it run. From
    // its start on, the system refuses writes to the file of a running
    // program, so what was checked is what runs.
    bool Start(std::wstring commandLine, const std::vector<char>& bytes) {
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        // Started in its own folder: no process of ours keeps the install folder as its current folder.
        if (!CreateProcessW(file_.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                            folder_.c_str(), &startup, &process)) {
            return false;
        }
        const winlib::Handle thread(process.hThread);
        const winlib::Handle child(process.hProcess);
        const winlib::FileHandle atPath = winlib::OpenNoFollow(file_, FILE_READ_ATTRIBUTES,
                                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        const bool genuine = atPath && SameFileObject(atPath.Get(), fileHeld_.Get()) &&
                             SameText(ProcessImage(child.Get()), file_) && HoldsExactly(fileHeld_.Get(), bytes);
        if (!genuine || ResumeThread(thread.Get()) == static_cast<DWORD>(-1)) {
            TerminateProcess(child.Get(), 1);
            WaitForSingleObject(child.Get(), 5000);
            return false;
        }
        started_ = true;
        return true;
    }

    const std::wstring& Folder() const { return folder_; }

private:
    // Deletes what this process made, through the routine that follows no link.
    void Discard() {
        fileHeld_.Reset();
        folderHeld_.Reset();
        if (!file_.empty()) winlib::DeleteFileNoFollow(file_);
        if (!folder_.empty()) winlib::DeleteEmptyFolderNoFollow(folder_);
    }

    std::wstring folder_;
    std::wstring file_;
    winlib::FileHandle folderHeld_;
    winlib::FileHandle fileHeld_;
    bool started_ = false;
};

// The deletions the system carries out at its next start: the value
// PendingFileRenameOperations, pairs of a source ("\\??\\" + a path) and a
// target, empty for a deletion.
constexpr const wchar_t* kSessionManagerKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const wchar_t* kPendingValue = L"PendingFileRenameOperations";

using PendingPairs = std::vector<std::pair<std::wstring, std::wstring>>;

bool ReadPending(HKEY key, PendingPairs& pairs) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, kPendingValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ) {
        return false;
    }
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, kPendingValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    // An empty target is an empty string inside the list: the list ends by its size, not at the first empty one.
    std::vector<std::wstring> strings;
    const size_t count = size / sizeof(wchar_t);
    for (size_t at = 0; at < count;) {
        size_t end = at;
        while (end < count && data[end] != L'\0') ++end;
        strings.emplace_back(data.data() + at, end - at);
        at = end + 1;
    }
    for (size_t i = 0; i + 1 < strings.size(); i += 2) pairs.emplace_back(strings[i], strings[i + 1]);
    return true;
}

bool IsScheduledDeletion(const std::pair<std::wstring, std::wstring>& pair, const std::wstring& path) {
    return pair.second.empty() && SameText(pair.first, L"\\??\\" + path);
}

bool ScheduledForDeletion(const std::wstring& path) {
    winlib::RegKey key;
    PendingPairs pairs;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS ||
        !ReadPending(key.Get(), pairs)) {
        return false;
    }
    for (const auto& pair : pairs) {
        if (IsScheduledDeletion(pair, path)) return true;
    }
    return false;
}

bool ScheduleDeletion(const std::wstring& path) {
    return ScheduledForDeletion(path) || MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Takes the deletion of `path` off the list once it has been carried out, so
// that a file of that name written before the next start of Windows (the
// next installation's uninstaller) does not go then. Another program's
// entries stay as they are.
void DropScheduledDeletion(const std::wstring& path) {
    winlib::RegKey key;
    PendingPairs pairs;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.Receive()) !=
            ERROR_SUCCESS ||
        !ReadPending(key.Get(), pairs)) {
        return;
    }
    std::wstring kept;
    bool dropped = false;
    for (const auto& pair : pairs) {
        if (IsScheduledDeletion(pair, path)) {
            dropped = true;
            continue;
        }
        kept += pair.first + L'\0' + pair.second + L'\0';
    }
    if (!dropped) return;
    if (kept.empty()) {
        RegDeleteValueW(key.Get(), kPendingValue);
        return;
    }
    kept += L'\0';
    RegSetValueExW(key.Get(), kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                   static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
}

// The running uninstaller's own file, taken without sharing for the copy to
// inherit: from then on nobody can open it, so nothing stops its deletion
// once this process has ended. The system's loader keeps no handle of its
// own to a running program's file.
winlib::FileHandle TakeOwnFile(const std::wstring& ownFile, winlib::DeleteOutcome& failure) {
    winlib::FileHandle own = winlib::HoldFileNoFollow(ownFile, failure);
    if (own && !SetHandleInformation(own.Get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        failure = winlib::DeleteOutcome::KeptFailed;
        own.Reset();
    }
    return own;
}

}  // namespace

std::wstring OwnFile() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0) return std::wstring();
        if (size < path.size()) return std::wstring(path.data(), size);
        path.resize(path.size() * 2);
    }
}

Report::Self StartFinishingCopy(const std::wstring& ownFile, bool removeFolder, std::vector<std::wstring>* holders) {
    const std::wstring folder = WithoutBackslash(FolderOf(ownFile));
    std::vector<char> bytes;
    const bool read = ReadWholeFile(ownFile, bytes);
    winlib::DeleteOutcome failure = winlib::DeleteOutcome::KeptFailed;
    const winlib::FileHandle own = read ? TakeOwnFile(ownFile, failure) : winlib::FileHandle();
    if (!own && failure == winlib::DeleteOutcome::KeptInUse && holders) *holders = ProgramsHolding(ownFile);
    CopyPlace place;
    const bool made = read && place.MakeFolder() && place.WriteCopy(bytes);
    // After the copy's own entries: the file first, the folder goes once it is empty.
    const bool scheduled = ScheduleDeletion(ownFile) && (!removeFolder || ScheduleDeletion(folder));
    const Report::Self unstarted = scheduled ? Report::Self::AtRestart : Report::Self::Stays;
    if (!made) return unstarted;
    // The copy learns which process to wait for, and its file, from a handle
    // to this process that it inherits, and the file itself from the handle
    // taken above: no path travels on its command line.
    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
        return unstarted;
    }
    const winlib::Handle inherited(self);
    const auto value = [](HANDLE handle) {
        return Number(static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(handle)));
    };
    const std::wstring commandLine = L"\"" + place.Folder() + L"\\" + Wide(kUninstallerFile) + L"\" " +
                                     kFinishSwitch + L" " + value(self) + L" " + value(own ? own.Get() : nullptr) +
                                     (removeFolder ? L" folder" : L"");
    if (!place.Start(commandLine, bytes)) return unstarted;
    SetCurrentDirectoryW(place.Folder().c_str());
    if (own) return Report::Self::WhenClosed;
    // The copy tries while another program holds the file; the schedule does it at the latest.
    return scheduled ? Report::Self::HeldElsewhere : Report::Self::Stays;
}

bool IsLeftOverUninstaller(const std::wstring& ownFile) {
    const std::wstring folder = WithoutBackslash(FolderOf(ownFile));
    if (!SameText(NameOf(ownFile), Wide(kUninstallerFile)) ||
        CheckInstallFolder(folder, GuardedFolders(), WindowsFolder()) != FolderVerdict::Usable) {
        return false;
    }
    WIN32_FIND_DATAW entry;
    winlib::FindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!find) return false;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L".." && !SameText(name, Wide(kUninstallerFile))) return false;
    } while (FindNextFileW(find.Get(), &entry));
    return true;
}

int FinishRemoval(const std::wstring& arguments) {
    wchar_t* end = nullptr;
    const unsigned long process = std::wcstoul(arguments.c_str(), &end, 10);
    const unsigned long file = end ? std::wcstoul(end, &end, 10) : 0;
    const bool removeFolder = end && std::wcsstr(end, L"folder") != nullptr;
    const HANDLE original = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(process));
    winlib::FileHandle held(file ? reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(file)) : INVALID_HANDLE_VALUE);
    const std::wstring originalFile = ProcessImage(original);
    const std::wstring ownFile = OwnFile();
    // Only an uninstaller's file other than this copy is deleted. This copy
    // and its folder are scheduled for the next start of Windows already.
    if (originalFile.empty() || !SameText(NameOf(originalFile), Wide(kUninstallerFile)) ||
        SameText(originalFile, ownFile)) {
        return 1;
    }
    // The handle passed on must be the original's very file.
    if (held) {
        const winlib::FileHandle atPath = winlib::OpenNoFollow(originalFile, FILE_READ_ATTRIBUTES,
                                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        if (!atPath || !SameFileObject(atPath.Get(), held.Get())) held.Reset();
    }
    WaitForSingleObject(original, INFINITE);
    CloseHandle(original);

    // The system may hold the ended program's file for a moment; another
    // program may hold it where it was not passed on.
    const auto attempt = [&] {
        if (held) return winlib::MarkHeldFileForDeletion(held.Get());
        return winlib::DeleteFileNoFollow(originalFile);
    };
    const auto again = [](winlib::DeleteOutcome outcome) {
        return outcome == winlib::DeleteOutcome::KeptInUse || outcome == winlib::DeleteOutcome::KeptRefused ||
               outcome == winlib::DeleteOutcome::KeptReadOnly;
    };
    winlib::DeleteOutcome outcome = attempt();
    for (int tries = 0; tries < 50 && again(outcome); ++tries) {
        Sleep(100);
        outcome = attempt();
    }
    held.Reset();  // a file marked for deletion goes with its last handle
    const bool deleted = outcome == winlib::DeleteOutcome::Removed &&
                         GetFileAttributesW(originalFile.c_str()) == INVALID_FILE_ATTRIBUTES;
    const std::wstring folder = WithoutBackslash(FolderOf(originalFile));
    const bool folderAllowed =
        removeFolder && CheckInstallFolder(folder, GuardedFolders(), WindowsFolder()) == FolderVerdict::Usable;
    if (deleted) {
        DropScheduledDeletion(originalFile);
        if (folderAllowed && winlib::IsGone(winlib::DeleteEmptyFolderNoFollow(folder))) DropScheduledDeletion(folder);
    } else {
        // What stays goes at the next start of Windows.
        ScheduleDeletion(originalFile);
        if (folderAllowed) ScheduleDeletion(folder);
    }
    SetCurrentDirectoryW(WindowsFolder().c_str());
    return deleted ? 0 : 1;
}

}  // namespace uninstall

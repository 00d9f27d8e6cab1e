// The folder the uninstaller would remove files from: a full path in its
// plain form, below a drive or share, and neither a folder of the system nor
// one above a guarded folder, in its short form as in its long one; and
// whether it is there, not there, or cannot be reached.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Work.h"

namespace {

using uninstall::CheckInstallFolder;
using uninstall::FolderVerdict;
using uninstall::Reach;
using uninstall::ReachFolder;

std::wstring ShortForm(const std::wstring& path) {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD size = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    return size > 0 && size < MAX_PATH ? std::wstring(buffer, size) : std::wstring();
}

TEST(InstallFolder, OnlyAPlainFullFolderOutsideTheSystemsOwnIsUsable) {
    const std::wstring windows = L"C:\\windows";
    const std::vector<std::wstring> guarded = {L"C:\\Program Files", L"C:\\Program Files (x86)", L"C:\\ProgramData",
                                               L"C:\\users\\alice", L"C:\\users\\alice\\AppData\\Local\\Temp",
                                               L"\\\\server\\share\\profiles\\bob"};
    // An existing folder with a long name, for the short form of a usable folder.
    const std::wstring longName = L"C:\\vq-unit-uninstall Long Folder Name";
    ASSERT_TRUE(CreateDirectoryW(longName.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);

    struct Case {
        std::wstring folder;
        FolderVerdict verdict;
    };
    std::vector<Case> cases = {
        {L"", FolderVerdict::Missing},
        // Relative, or not in the plain form of a full path.
        {L"Games\\Quonel", FolderVerdict::NotAbsolute},
        {L"\\Games\\Quonel", FolderVerdict::NotAbsolute},
        {L"C:Games\\Quonel", FolderVerdict::NotAbsolute},
        {L"C:", FolderVerdict::NotAbsolute},
        {L"C:\\Games\\..\\Quonel", FolderVerdict::NotAbsolute},
        {L"C:\\Games\\.\\Quonel", FolderVerdict::NotAbsolute},
        {L"C:\\Games\\\\Quonel", FolderVerdict::NotAbsolute},
        {L"C:/Games/Quonel", FolderVerdict::NotAbsolute},
        {L"\\\\?\\C:\\Games\\Quonel", FolderVerdict::NotAbsolute},
        {L"\\\\.\\C:\\Games\\Quonel", FolderVerdict::NotAbsolute},
        // Roots of drives and shares.
        {L"C:\\", FolderVerdict::DriveRoot},
        {L"d:\\", FolderVerdict::DriveRoot},
        {L"\\\\server\\share", FolderVerdict::DriveRoot},
        {L"\\\\server\\share\\", FolderVerdict::DriveRoot},
        // The Windows folder and everything below it.
        {L"C:\\windows", FolderVerdict::SystemFolder},
        {L"C:\\WINDOWS\\", FolderVerdict::SystemFolder},
        {L"C:\\windows\\system32\\Quonel", FolderVerdict::SystemFolder},
        // A guarded folder, or one above it; below it is the user's choice.
        {L"C:\\Program Files", FolderVerdict::SystemFolder},
        {L"c:\\program files (x86)\\", FolderVerdict::SystemFolder},
        {L"C:\\ProgramData", FolderVerdict::SystemFolder},
        {L"C:\\users\\alice", FolderVerdict::SystemFolder},
        {L"C:\\users", FolderVerdict::SystemFolder},
        {L"C:\\users\\alice\\AppData\\Local\\Temp", FolderVerdict::SystemFolder},
        {L"C:\\users\\alice\\AppData", FolderVerdict::SystemFolder},
        {L"\\\\server\\share\\profiles", FolderVerdict::SystemFolder},
        // Accepted.
        {L"C:\\Program Files\\Quonel", FolderVerdict::Usable},
        {L"C:\\Program Files (x86)\\VQuonel\\", FolderVerdict::Usable},
        {L"C:\\users\\alice\\Games\\Quonel", FolderVerdict::Usable},
        {L"C:\\users\\alice\\AppData\\Local\\Temp\\Quonel", FolderVerdict::Usable},
        {L"C:\\users\\alicia", FolderVerdict::Usable},
        {L"C:\\windowsQuonel", FolderVerdict::Usable},
        {L"D:\\Games\\Quonel", FolderVerdict::Usable},
        {L"\\\\server\\share\\Quonel", FolderVerdict::Usable},
        {L"C:\\Games\\Квонель Ωμέγα", FolderVerdict::Usable},
        {longName, FolderVerdict::Usable},
    };
    // Short forms, where the file system gives them: a guarded folder stays
    // guarded, a usable one stays usable.
    const std::wstring programFiles = ShortForm(L"C:\\Program Files");
    if (!programFiles.empty() && programFiles != L"C:\\Program Files") {
        cases.push_back({programFiles, FolderVerdict::SystemFolder});
        cases.push_back({programFiles + L"\\Quonel", FolderVerdict::Usable});
    }
    const std::wstring shortName = ShortForm(longName);
    if (!shortName.empty() && shortName != longName) cases.push_back({shortName, FolderVerdict::Usable});

    for (const Case& c : cases) {
        EXPECT_EQ(CheckInstallFolder(c.folder, guarded, windows), c.verdict) << testing::PrintToString(c.folder);
    }
    RemoveDirectoryW(longName.c_str());
}

// A drive that is gone and a share that does not answer are told apart from
// a folder that is not there: the folder above, or the root, answers then.
TEST(InstallFolder, ANotThereFolderIsToldApartFromOneThatCannotBeReached) {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::wstring base = std::wstring(temp) + L"vq-unit-reach-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((base + L"\\empty").c_str(), nullptr));
    HANDLE file = CreateFileW((base + L"\\a file").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    // A drive letter that this system does not have.
    std::wstring gone;
    const DWORD drives = GetLogicalDrives();
    for (wchar_t letter = L'P'; letter <= L'Y' && gone.empty(); ++letter) {
        if (!(drives & (1u << (letter - L'A')))) gone = std::wstring(1, letter) + L":";
    }
    ASSERT_FALSE(gone.empty());

    const struct {
        std::wstring folder;
        Reach reach;
    } cases[] = {
        {base, Reach::Present},
        {base + L"\\", Reach::Present},
        {base + L"\\empty", Reach::Present},
        {base + L"\\missing", Reach::Absent},
        {base + L"\\missing\\deeper\\still", Reach::Absent},
        {base + L"\\a file", Reach::Absent},
        {gone + L"\\Quonel", Reach::Unreachable},
        {gone + L"\\Games\\Quonel", Reach::Unreachable},
        {L"\\\\no-such-server.invalid\\share\\Quonel", Reach::Unreachable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReachFolder(c.folder), c.reach) << testing::PrintToString(c.folder);
    }
    DeleteFileW((base + L"\\a file").c_str());
    RemoveDirectoryW((base + L"\\empty").c_str());
    RemoveDirectoryW(base.c_str());
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "UnitSupport.h"
#include "driver/Commons.h"
#include "driver/VQSetupIni.h"
#include "support/PackageFile.h"
#include "testdriver/TestDriver.h"

namespace {

TEST(InstanceProbe, ProbeLeavesNoMappingBehindWhenTheProgramDoesNotRun) {
    unittest::ClearSetupContext();
    EXPECT_FALSE(vq::IsProgramRunning());
    EXPECT_EQ(vq::SetupContext.InstanceMapping, nullptr);
    HANDLE probe = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "vquonel_memfile");
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "the name must be gone again";
    CloseHandle(probe);
}

TEST(InstanceProbe, RunningProgramIsSeenAndItsMappingKept) {
    unittest::ClearSetupContext();
    HANDLE program = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "vquonel_memfile");
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(vq::IsProgramRunning());
    ASSERT_NE(vq::SetupContext.InstanceMapping, nullptr);
    CloseHandle(program);
    // The installer's handle keeps the name alive after the program let go of it.
    EXPECT_TRUE(vq::IsProgramRunning());
    CloseHandle(vq::SetupContext.InstanceMapping);
    vq::SetupContext.InstanceMapping = nullptr;
}

TEST(PackageFile, UnreadableFiles) {
    EXPECT_EQ(vq::VerifyPackageFile(L"C:\\surely\\missing\\VQSetup.exe", 0, 0, 0), vq::PackageCheck::Unreadable);

    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "vq-locked-package.exe";
    { std::ofstream(path, std::ios::binary) << "MZ"; }
    HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    const std::wstring widePath(path.begin(), path.end());  // the temporary folder's path is ASCII here
    EXPECT_EQ(vq::VerifyPackageFile(widePath.c_str(), 0, 0, 0), vq::PackageCheck::Unreadable);
    CloseHandle(lock);
    EXPECT_EQ(vq::VerifyPackageFile(widePath.c_str(), 0, 0, 0), vq::PackageCheck::Distorted) << "readable, but no PE file";
    DeleteFileA(path.c_str());
}

TEST(PackageFile, UnstampedOwnFileIsReportedAsDistorted) {
    // This test program was never stamped, so its own check must fail.
    unittest::ResetSetupContext();
    vqtest::BoxAnswerer answerer({});
    EXPECT_FALSE(vq::CheckPackageIntegrity());
    const auto boxes = answerer.Finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, vq::SetupContext.RussianLocale
                                 ? vqtest::Utf8FromCp1251("Файл пакета установки искажён!\r\nВирус?")
                                 : "The package file has been distorted!\r\nVirus?");
    vq::DoneCommons();
}

TEST(PackageFile, OpenedByUnicodePathsOfAnyLength) {
    // Folders that no ANSI code page writes whole (Cyrillic, Greek, Chinese),
    // nested beyond MAX_PATH. A file that opens is read: "MZ" alone is no PE
    // file, so it is distorted, not unreadable.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(L"\\\\?\\") + temp + L"vq-unit-package";
    const std::wstring level =
        L"\\\x041F\x0430\x043F\x043A\x0430 \x03A6\x03AC\x03BA\x03B5\x03BB\x03BF\x03C2 \x6587\x4EF6\x5939 0123456789";
    std::vector<std::wstring> folders = {root};
    while (folders.back().size() < 300) folders.push_back(folders.back() + level);
    for (const std::wstring& folder : folders) {
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    // The short one in its plain form, the long one in the form that CreateFileW
    // takes beyond MAX_PATH.
    const std::wstring shortFile = (folders[1] + L"\\VQSetup.exe").substr(4);
    const std::wstring longFile = folders.back() + L"\\VQSetup.exe";
    ASSERT_LT(shortFile.size(), static_cast<size_t>(MAX_PATH));
    ASSERT_GT(longFile.size(), static_cast<size_t>(MAX_PATH));
    for (const std::wstring& file : {shortFile, longFile}) {
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, "MZ", 2, &written, nullptr);
        CloseHandle(h);
        EXPECT_EQ(vq::VerifyPackageFile(file.c_str(), 0, 0, 0), vq::PackageCheck::Distorted) << file.size() << " characters";
        DeleteFileW(file.c_str());
    }
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) RemoveDirectoryW(folder->c_str());
}

TEST(PackageFile, OwnPathIsTheProgramsFullPath) {
    const winlib::WideText own = vq::OwnFilePath();
    wchar_t expected[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, expected, MAX_PATH), 0u);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(std::wstring(own.data()), expected);
    EXPECT_EQ(own.back(), L'\0');
    EXPECT_NE(GetFileAttributesW(own.data()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

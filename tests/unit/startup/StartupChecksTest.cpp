#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "driver/Commons.h"
#include "driver/VQSetupIni.h"
#include "support/PackageFile.h"
#include "testdriver/TestDriver.h"

namespace {

TEST(InstanceProbe, ProbeLeavesNoMappingBehindWhenTheProgramDoesNotRun) {
    vq::SetupContext = vq::TSetupContext{};
    EXPECT_FALSE(vq::IsProgramRunning());
    EXPECT_EQ(vq::SetupContext.InstanceMapping, nullptr);
    HANDLE probe = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "vquonel_memfile");
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "the name must be gone again";
    CloseHandle(probe);
}

TEST(InstanceProbe, RunningProgramIsSeenAndItsMappingKept) {
    vq::SetupContext = vq::TSetupContext{};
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
    EXPECT_EQ(vq::VerifyPackageFile(std::wstring(path.begin(), path.end()), 0, 0, 0), vq::PackageCheck::Unreadable);
    CloseHandle(lock);
    EXPECT_EQ(vq::VerifyPackageFile(std::wstring(path.begin(), path.end()), 0, 0, 0), vq::PackageCheck::Distorted) << "readable, but no PE file";
    DeleteFileA(path.c_str());
}

TEST(PackageFile, UnstampedOwnFileIsReportedAsDistorted) {
    // This test program was never stamped, so its own check must fail.
    vq::SetupContext = vq::TSetupContext{};
    vq::InitCommons();
    vq::SetupContext.ProgramName = vq::SetupContext.ProgramNameEn = "Quonel";
    vqtest::BoxAnswerer answerer({});
    EXPECT_FALSE(vq::CheckPackageIntegrity());
    const auto boxes = answerer.Finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, vq::SetupContext.RussianLocale
                                 ? vqtest::Utf8FromCp1251("Файл пакета установки искажён!\r\nВирус?")
                                 : "The package file has been distorted!\r\nVirus?");
    vq::DoneCommons();
}

}  // namespace

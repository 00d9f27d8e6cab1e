// A disk that fills up while a package is written: a small filesystem behind a
// drive letter, prepared by small-disk.sh (needs root; skipped otherwise).
#include <gtest/gtest.h>

#include <cstdlib>

#include "EngineTestSupport.h"
#include "driver/Commons.h"
#include "engine/SetupRim.h"
#include "support/SetupForm.h"

namespace {


std::string SmallDisk() {
    const char* drive = std::getenv("VQ_SMALL_DISK");
    return drive ? std::string(drive) + "\\" : std::string();
}

class DiskFull : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string disk = SmallDisk();
        if (disk.empty() || GetFileAttributesA(disk.c_str()) == INVALID_FILE_ATTRIBUTES) {
            GTEST_SKIP() << "no small disk at " << (disk.empty() ? "VQ_SMALL_DISK (unset)" : disk)
                         << ": small-disk.sh needs root to mount it";
        }
        folder_ = disk + "vq-" + std::to_string(GetCurrentProcessId()) + "\\";
        enginetest::RemoveTree(folder_);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        unittest::ResetSetupContext();
        vq::ShowProgress("Title", "Status");
    }
    void TearDown() override {
        if (!folder_.empty()) enginetest::RemoveTree(folder_);
    }
    ULARGE_INTEGER FreeBytes() const {
        ULARGE_INTEGER free = {};
        GetDiskFreeSpaceExA(folder_.c_str(), &free, nullptr, nullptr);
        return free;
    }
    std::string folder_;
};

TEST_F(DiskFull, InstalledPackageStaysWhenTheTemporaryCopyDoesNotFit) {
    ASSERT_GT(enginetest::ResourceBytes("BIG", "PAK").size(), FreeBytes().QuadPart) << "the package must not fit";
    const std::string target = folder_ + "vqf.pak";
    const std::string installed = enginetest::PakBytes(3) + std::string(1000, 'i');
    enginetest::WriteAll(target, installed);
    const ULONGLONG freeBefore = FreeBytes().QuadPart;

    enginetest::BoxWatcher watcher;
    vq::ExtractResourceFile("big", "pak", target, true);
    const auto boxes = watcher.Finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].box.text, unittest::InstallFailure(target));
    EXPECT_EQ(enginetest::ReadAll(target), installed) << "the installed package is untouched";
    EXPECT_FALSE(enginetest::FileExists(vq::TempFileNameFor(target))) << "the partial copy is gone";
    EXPECT_EQ(FreeBytes().QuadPart, freeBefore) << "and its space is free again";
}

TEST_F(DiskFull, StraightWriteLeavesNoTruncatedFile) {
    const std::string target = folder_ + "vqf.pak";
    enginetest::BoxWatcher watcher;
    vq::ExtractResourceFile("big", "pak", target, true);
    const auto boxes = watcher.Finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].box.text, unittest::InstallFailure(target));
    EXPECT_FALSE(enginetest::FileExists(target));

    // The run reports the file once more after its wait and goes on.
    vq::SetupContext.InstallDir = folder_;
    vq::SetupContext.InstallFileList = "big.pak;vqn.pak;";
    enginetest::BoxWatcher runWatcher;
    EXPECT_TRUE(vq::InstallFiles());
    const auto runBoxes = runWatcher.Finish();
    ASSERT_EQ(runBoxes.size(), 2u);
    EXPECT_EQ(runBoxes[0].box.text, unittest::InstallFailure(folder_ + "big.pak"));
    EXPECT_EQ(runBoxes[1].box.text, unittest::InstallFailure("big.pak"));
    EXPECT_TRUE(enginetest::FileExists(folder_ + "vqn.pak"));
}

}  // namespace

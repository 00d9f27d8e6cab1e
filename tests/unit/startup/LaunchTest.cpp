// The launch after installation, at its seam (tests/doubles/LaunchRecorder):
// with no desktop shell, as under Wine, the program may be handed only the
// filtered token linked to the installer's elevated one, and when that start
// is refused nothing else may start it. (Under Wine a program started with
// that token still reports itself elevated, so only the token handed over can
// show what a launch would get.)
#include <gtest/gtest.h>

#include <windows.h>

#include "UnitSupport.h"
#include "LaunchRecorder.h"
#include "driver/Commons.h"
#include "driver/VQSetupIni.h"
#include "winlib/OwnedHandle.h"
#include "winlib/ShellUser.h"

namespace {

std::string PayloadDir() {
    char dir[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableA("VQ_PAYLOAD_DIR", dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::string();
    // A Unix path of the build machine: drive Z: under Wine.
    std::string path = dir[0] == '/' ? std::string("Z:") + dir : std::string(dir);
    for (char& ch : path) {
        if (ch == '/') ch = '\\';
    }
    if (path.back() != '\\') path += '\\';
    return path;
}

// Whether the program announces itself within the time the installer waits for it.
bool ProgramAppears() {
    for (int probe = 0; probe < 8; ++probe) {
        Sleep(512);
        HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "vquonel_memfile");
        if (mapping) {
            CloseHandle(mapping);
            return true;
        }
    }
    return false;
}

TEST(Launch, OnlyWithTheFilteredTokenAndNothingElseWhenThatFails) {
    if (GetShellWindow()) GTEST_SKIP() << "a desktop shell runs here: its token comes first";
    winlib::Handle own;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.Receive()));
    bool known = false;
    ASSERT_TRUE(winlib::TokenIsElevated(own.Get(), known)) << "the test runs elevated, as the installer does";

    // A real program at the launch's path, the payload's own.
    const std::string payload = PayloadDir();
    ASSERT_FALSE(payload.empty()) << "VQ_PAYLOAD_DIR is not set";
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "vq-launch\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string program = folder + "VQuonel.exe";
    ASSERT_TRUE(CopyFileA((payload + "VQuonel.exe").c_str(), program.c_str(), FALSE));
    char saved[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, saved);

    unittest::ClearSetupContext();
    vq::SetupContext.ShortName = "VQuonel";
    vq::SetupContext.InstallDir = folder;
    launchtest::calls.clear();
    vq::LaunchInstalledProgram();

    ASSERT_EQ(launchtest::calls.size(), 1u) << "one start, through the seam";
    const launchtest::StartCall& call = launchtest::calls[0];
    EXPECT_EQ(call.program, program);
    EXPECT_EQ(call.folder, folder);
    EXPECT_TRUE(call.primary);
    EXPECT_TRUE(call.elevationKnown);
    EXPECT_FALSE(call.elevated) << "the token handed over is not elevated";
    EXPECT_FALSE(call.installersOwn);
    EXPECT_FALSE(ProgramAppears()) << "the refused start was made another way";

    SetCurrentDirectoryA(saved);
    for (HWND w = FindWindowA("TVQMainForm", nullptr); w; w = FindWindowA("TVQMainForm", nullptr)) {
        PostMessageA(w, WM_QUIT, 0, 0);
        Sleep(500);
    }
    DeleteFileA(program.c_str());
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

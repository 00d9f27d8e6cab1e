// Common controls 6 bound at run time from the image's own manifest
// resource: the library comes from the system's assembly store below the
// Windows folder, it is version 6, and a thread of the layer runs in the
// same context, so that the progress window looks like the wizard.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "winlib/CommonControls.h"
#include "winlib/Thread.h"

namespace {

std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

class ContextProbe : public winlib::Thread {
public:
    HANDLE seen = nullptr;

protected:
    void Execute() override {
        if (!GetCurrentActCtx(&seen)) seen = nullptr;
    }
};

TEST(CommonControls, Version6FromTheSystemAndOnTheLayersThreads) {
    ASSERT_TRUE(winlib::EnterCommonControls6());
    winlib::InitCommonControlsOf(0x4 /* ICC_BAR_CLASSES */);
    const HMODULE library = GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(library, nullptr) << "loaded under the context";
    // From the system's assembly store (not the system folder's version 5),
    // and version 6: only it has the task dialog. (Wine's copy reports 5.81
    // to DllGetVersion.)
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::wstring store = std::wstring(windows) + L"\\winsxs\\";
    const std::wstring path = ModulePath(library);
    EXPECT_EQ(CompareStringOrdinal(path.c_str(), static_cast<int>(store.size()), store.c_str(),
                                   static_cast<int>(store.size()), TRUE),
              CSTR_EQUAL)
        << std::string(path.begin(), path.end());
    EXPECT_NE(GetProcAddress(library, "TaskDialogIndirect"), nullptr);

    HANDLE mine = nullptr;
    ASSERT_TRUE(GetCurrentActCtx(&mine));
    ASSERT_NE(mine, nullptr) << "active on this thread";
    ContextProbe probe;
    ASSERT_TRUE(probe.Start());
    probe.WaitFor();
    EXPECT_EQ(probe.seen, mine) << "the thread runs in its creator's context";
    if (probe.seen) ReleaseActCtx(probe.seen);
    ReleaseActCtx(mine);
}

}  // namespace

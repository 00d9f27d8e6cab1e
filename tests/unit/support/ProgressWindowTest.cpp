// The progress window on its own thread, as the main thread and the user see
// it. One window lives per process and is never destroyed, so the tests build
// on each other and run in the order written: first the calls before any
// window exists, then a failed start, then the window itself.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <future>

#include "UnitSupport.h"
#include "driver/Commons.h"
#include "support/SetupForm.h"
#include "testdriver/TestDriver.h"

namespace {

using unittest::ProgressView;
using unittest::ReadProgress;

// Runs `call` on another thread; false when it has not returned within 5 s.
template <typename F>
bool ReturnsPromptly(F call) {
    auto done = std::async(std::launch::async, call);
    return done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

std::vector<HWND> ProgressWindowsOfThisProcess() {
    std::vector<HWND> windows;
    for (const vqtest::WindowInfo& w : vqtest::TopLevelWindows(GetCurrentProcessId(), false)) {
        if (w.className == "PlainWindow") windows.push_back(w.handle);
    }
    return windows;
}

void ExpectAtCentre(const ProgressView& view, const char* what) {
    const POINT centre = unittest::ProgressCentre();
    EXPECT_EQ(view.rect.left, centre.x) << what;
    EXPECT_EQ(view.rect.top, centre.y) << what;
    EXPECT_EQ(view.rect.right - view.rect.left, 408) << what;
    EXPECT_EQ(view.rect.bottom - view.rect.top, 76) << what;
}

TEST(ProgressWindow, CallsBeforeAnyWindowHaveNoEffect) {
    EXPECT_TRUE(ReturnsPromptly([] { vq::SetMaximum(16); })) << "no window thread runs: SetMaximum must not wait";
    EXPECT_TRUE(ReturnsPromptly([] { vq::SetMaximum(0); }));
    vq::SetPosition(5);
    vq::SetStatusText("ghost");
    vq::HideProgress();
    EXPECT_TRUE(ProgressWindowsOfThisProcess().empty());
    EXPECT_EQ(vq::SetupContext.ProgressWindow, nullptr);
}

TEST(ProgressWindow, FailedClassRegistrationLetsTheNextShowTryAgain) {
    // The class name taken already: the window thread cannot register it.
    WNDCLASSEXA taken = {};
    taken.cbSize = sizeof(taken);
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = GetModuleHandleA(nullptr);
    taken.lpszClassName = "PlainWindow";
    ASSERT_TRUE(RegisterClassExA(&taken));
    vq::ShowProgress("Failed", "no window");
    EXPECT_TRUE(ProgressWindowsOfThisProcess().empty());
    EXPECT_EQ(vq::SetupContext.ProgressWindow, nullptr);
    EXPECT_TRUE(ReturnsPromptly([] { vq::SetMaximum(16); })) << "the failed thread is gone: no wait";
    ASSERT_TRUE(UnregisterClassA("PlainWindow", GetModuleHandleA(nullptr)));

    vq::ShowProgress("Title", "Status");
    EXPECT_NE(vq::SetupContext.ProgressWindow, nullptr);
    EXPECT_EQ(ProgressWindowsOfThisProcess().size(), 1u);
}

TEST(ProgressWindow, FirstWindowShowsItsTextsAndNothingFromBefore) {
    vq::SetMaximum(16);
    const ProgressView view = ReadProgress();
    ASSERT_NE(view.window, nullptr);
    EXPECT_EQ(view.maximum, 16) << "SetMaximum returns only once the bar holds the range";
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.caption, "Title");
    EXPECT_EQ(view.statusText, "Status") << "the earlier SetStatusText left nothing";
    EXPECT_EQ(view.position, 0) << "the earlier SetPosition left nothing";
    ExpectAtCentre(view, "first show");
}

TEST(ProgressWindow, ClassStylesAndChildren) {
    const ProgressView view = ReadProgress();
    ASSERT_NE(view.window, nullptr);
    const LONG style = GetWindowLongA(view.window, GWL_STYLE);
    const LONG exStyle = GetWindowLongA(view.window, GWL_EXSTYLE);
    EXPECT_EQ(style & WS_SYSMENU, 0) << "no system menu, so no close box";
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_EQ(style & WS_DLGFRAME, WS_DLGFRAME);
    EXPECT_EQ(style & WS_CHILD, 0);
    EXPECT_EQ(exStyle & 0x00020009, 0x00020009) << "modal frame, topmost, static edge";
    EXPECT_EQ(GetClassLongA(view.window, GCL_STYLE), 0x0203u) << "CS_VREDRAW | CS_HREDRAW | CS_NOCLOSE";
    EXPECT_EQ(GetClassLongPtrA(view.window, GCLP_HBRBACKGROUND),
              reinterpret_cast<ULONG_PTR>(GetStockObject(GRAY_BRUSH)));
    EXPECT_EQ(GetParent(view.window), nullptr);
    EXPECT_EQ(GetMenu(view.window), nullptr);

    struct Child {
        HWND handle;
        RECT expected;
        LONG styles;
    };
    const Child children[] = {{view.status, {2, 2, 401, 22}, WS_CHILD | WS_VISIBLE},
                              {view.bar, {2, 24, 402, 44}, WS_CHILD | WS_VISIBLE | WS_THICKFRAME}};
    for (const Child& child : children) {
        ASSERT_NE(child.handle, nullptr);
        RECT rect;
        GetWindowRect(child.handle, &rect);
        MapWindowPoints(nullptr, view.window, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect.left, child.expected.left);
        EXPECT_EQ(rect.top, child.expected.top);
        EXPECT_EQ(rect.right, child.expected.right);
        EXPECT_EQ(rect.bottom, child.expected.bottom);
        EXPECT_EQ(GetWindowLongA(child.handle, GWL_STYLE) & child.styles, child.styles);
        // The system adds only its own bits: no parent notification, and the
        // window edge that comes with a thick frame.
        EXPECT_EQ(GetWindowLongA(child.handle, GWL_EXSTYLE) & ~(WS_EX_NOPARENTNOTIFY | WS_EX_WINDOWEDGE), 0);
    }
    EXPECT_EQ(GetWindowLongA(view.status, GWL_STYLE) & SS_TYPEMASK, SS_LEFT);
    EXPECT_EQ(vqtest::WindowText(view.bar), "");
}

TEST(ProgressWindow, MaximumAndPosition) {
    for (const int max : {7, 0, 100000}) {
        vq::SetMaximum(max);
        EXPECT_EQ(ReadProgress().maximum, max);
    }
    vq::SetMaximum(16);
    for (const int position : {3, 16, 0}) {
        vq::SetPosition(position);
        EXPECT_EQ(ReadProgress().position, position);
    }
}

TEST(ProgressWindow, HideAndShowReturnToTheCentre) {
    const HWND window = ReadProgress().window;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetWindowPos(window, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));  // dragged away
    vq::HideProgress();
    ProgressView view = ReadProgress();
    EXPECT_FALSE(view.visible);
    ExpectAtCentre(view, "hidden");

    ASSERT_TRUE(SetWindowPos(window, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    vq::ShowProgress("", "");
    view = ReadProgress();
    EXPECT_TRUE(view.visible);
    ExpectAtCentre(view, "shown again");
    EXPECT_EQ(view.caption, "") << "an empty title empties the caption";
    EXPECT_EQ(view.statusText, "") << "an empty text empties the status line";
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

    vq::ShowProgress("Again", "Line");
    view = ReadProgress();
    EXPECT_EQ(view.caption, "Again");
    EXPECT_EQ(view.statusText, "Line");
    EXPECT_EQ(ProgressWindowsOfThisProcess().size(), 1u) << "one window thread, one window";
}

TEST(ProgressWindow, RussianTextsReachTheWindowAsWritten) {
    vq::ShowProgress("Установка файлов Quonel 7700", "Файл");
    const ProgressView view = ReadProgress();
    EXPECT_EQ(view.caption, unittest::Shown("Установка файлов Quonel 7700"));
    EXPECT_EQ(view.statusText, unittest::Shown("Файл"));
}

TEST(ProgressWindow, KeepsPaintingWhileTheCallerSleeps) {
    vq::ShowProgress("Painting", "");
    const HWND window = ReadProgress().window;
    ASSERT_NE(window, nullptr);
    // This thread pumps no messages; only the window's own thread can paint.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(InvalidateRect(window, nullptr, TRUE));
        EXPECT_TRUE(vqtest::WaitUntil([&] { return !GetUpdateRect(window, nullptr, FALSE); }, 5000))
            << "the invalid area was not painted";
        Sleep(200);
    }
    // The background shows the stock gray brush in the client area's corner,
    // read from the screen where no window of another test lies over it (the
    // tests of both prefixes share one display).
    POINT corner = {0, 0};
    ClientToScreen(window, &corner);
    HDC screen = GetDC(nullptr);
    const bool uncovered = WindowFromPoint(corner) == window;
    const COLORREF colour = GetPixel(screen, corner.x, corner.y);
    ReleaseDC(nullptr, screen);
    if (uncovered && WindowFromPoint(corner) == window) {
        EXPECT_EQ(colour, RGB(128, 128, 128));
    }
}

// The status line's texts, as the window thread sets them, while the test
// holds that thread in the first of them until it lets it go.
HANDLE gReleaseStatusLine = nullptr;
WNDPROC gStatusLineProc = nullptr;
std::vector<std::string> gStatusTextsSet;

LRESULT CALLBACK HeldStatusLineProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT) {
        std::string text;
        for (const wchar_t* c = reinterpret_cast<const wchar_t*>(lParam); c && *c; ++c) text += static_cast<char>(*c);
        gStatusTextsSet.push_back(text);
        WaitForSingleObject(gReleaseStatusLine, 10000);
    }
    return CallWindowProcW(gStatusLineProc, window, message, wParam, lParam);
}

TEST(ProgressWindow, StatusAndBarDoNotWaitForTheWindowThreadAndKeepTheirOrder) {
    vq::SetPosition(7);
    vq::ShowProgress("Busy", "", 10);
    ProgressView view = ReadProgress();
    ASSERT_NE(view.status, nullptr);
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.maximum, 10) << "the range comes with the show";
    EXPECT_EQ(view.position, 0) << "and the bar starts empty";

    gReleaseStatusLine = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    gStatusTextsSet.clear();
    gStatusLineProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(view.status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HeldStatusLineProc)));
    ASSERT_NE(gStatusLineProc, nullptr);
    // The window thread is held in the first text until released: a caller
    // that waited for it would not come back.
    const bool prompt = ReturnsPromptly([] {
        vq::SetStatusText("one");
        vq::SetStatusText("two");
        vq::SetPosition(4);
        vq::SetStatusText("three");
    });
    SetEvent(gReleaseStatusLine);
    EXPECT_TRUE(prompt) << "the status line and the bar waited for the window thread";
    view = ReadProgress();
    EXPECT_EQ(view.statusText, "three") << "a look after the calls sees the last text";
    EXPECT_EQ(view.position, 4);
    EXPECT_EQ(gStatusTextsSet, (std::vector<std::string>{"one", "two", "three"})) << "every text, in order";
    SetWindowLongPtrW(view.status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gStatusLineProc));
    CloseHandle(gReleaseStatusLine);
}

}  // namespace

#include "SetupForm.h"

#include <windows.h>
#include <commctrl.h>

#include <atomic>

#include "driver/Commons.h"
#include "winlib/CommonControls.h"
#include "winlib/Sync.h"

namespace {

constexpr const wchar_t* kClassName = L"PlainWindow";
// The client area the status line and the bar need, in pixels: that of the
// window's 408 x 76 at 96 dots per inch. The outer size is made from it for
// the title bar and frame of the running system, which grow with its DPI
// setting, so that nothing inside is cut.
constexpr int kClientWidth = 402;
constexpr int kClientHeight = 51;
// The status line over the bar, as at 96 DPI; a taller system font (a higher
// DPI setting) makes the line, and the client area below it, taller.
constexpr int kMargin = 2;
constexpr int kStatusWidth = 399;
constexpr int kStatusHeight = 20;
constexpr int kBarWidth = 400;
constexpr int kBarHeight = 20;
constexpr DWORD kWindowStyle = WS_DLGFRAME;
// An overlapped window always gets a title bar: the style it has once made.
constexpr DWORD kShownStyle = WS_DLGFRAME | WS_CAPTION;
constexpr DWORD kWindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | WS_EX_STATICEDGE;  // 0x00020009
constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_NOCLOSE;                           // 0x0203

// ---- State shared by the main thread and the window thread ----
//
// The hand-over: the main thread writes the pending texts and starts the window
// thread; the window thread copies the texts under `gLock`, publishes the
// position and the three handles through atomics (release stores: the children
// during creation, then the main window, then WindowCreated) and then tells the
// main thread under `gLock` whether the window exists. The first ShowProgress
// waits for that word, so a second one cannot start a second thread and the
// pending texts do not change while the window thread reads them.

enum class Creation { Idle, Running, Created, Failed };

winlib::CriticalSection gLock;
winlib::Condition gCreationChanged;
Creation gCreation = Creation::Idle;  // under gLock
winlib::Utf16Text PendingTitle;       // under gLock
winlib::Utf16Text PendingStatusText;  // under gLock
int PendingMaximum = -1;              // under gLock; < 0: the bar's own range

std::atomic<int> WindowLeft{0};
std::atomic<int> WindowTop{0};
std::atomic<int> WindowWidth{0};   // the outer size, set with the position
std::atomic<int> WindowHeight{0};
std::atomic<HWND> MainWindowHandle{nullptr};
std::atomic<HWND> StatusHandle{nullptr};
std::atomic<HWND> ProgressBarHandle{nullptr};
std::atomic<bool> WindowCreated{false};

// Window thread only: the status text and bar range the window is created
// with, and the height of its line.
winlib::Utf16Text gCreationStatusText;
int gCreationMaximum = -1;
// Set before the window thread starts: the window is made ahead of its first
// ShowProgress and stays hidden until then.
bool gCreatedHidden = false;
int gStatusHeight = kStatusHeight;

// The height the status line needs for a line of the system font, in which a
// static control without a font of its own draws; at least that of 96 DPI.
int StatusLineHeight() {
    const HDC screen = GetDC(nullptr);
    if (!screen) return kStatusHeight;
    const HGDIOBJ old = SelectObject(screen, GetStockObject(SYSTEM_FONT));
    TEXTMETRICW metrics = {};
    const bool measured = GetTextMetricsW(screen, &metrics) != FALSE;
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    const int needed = measured ? static_cast<int>(metrics.tmHeight + metrics.tmExternalLeading) + 2 : 0;
    return needed > kStatusHeight ? needed : kStatusHeight;
}

bool CreatorRunning() {
    winlib::ScopedLock lock(gLock);
    return gCreation == Creation::Running;
}

void PublishCreation(Creation outcome) {
    {
        winlib::ScopedLock lock(gLock);
        gCreation = outcome;
    }
    gCreationChanged.WakeAll();
}

// Halving rounded down, also for a screen smaller than the window.
int HalfDown(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

// The status line's next text, sent by the main thread without waiting
// (SetStatusText): wParam holds a copy of the text that the window thread
// sets and frees.
constexpr UINT kSetStatusMessage = WM_APP + 1;

LRESULT CALLBACK ProgressWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kSetStatusMessage: {
            const auto* text = reinterpret_cast<const winlib::Utf16Text*>(wParam);
            if (const HWND status = StatusHandle.load(std::memory_order_acquire)) SetWindowTextW(status, text->c_str());
            delete text;
            return 0;
        }
        case WM_CREATE: {
            const HINSTANCE instance = GetModuleHandleA(nullptr);
            StatusHandle.store(CreateWindowExW(0, L"STATIC", gCreationStatusText.c_str(), WS_CHILD | WS_VISIBLE,
                                               kMargin, kMargin, kStatusWidth, gStatusHeight, window, nullptr,
                                               instance, nullptr),
                               std::memory_order_release);
            ProgressBarHandle.store(CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | WS_THICKFRAME,
                                                    kMargin, 2 * kMargin + gStatusHeight, kBarWidth, kBarHeight,
                                                    window, nullptr, instance, nullptr),
                                    std::memory_order_release);
            const HWND bar = ProgressBarHandle.load(std::memory_order_relaxed);
            if (bar && gCreationMaximum >= 0) SendMessageW(bar, PBM_SETRANGE32, 0, gCreationMaximum);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Steps of the window thread up to the existing window; false when there is none.
bool CreateProgressWindow() {
    gStatusHeight = StatusLineHeight();
    RECT outer = {0, 0, kClientWidth, kClientHeight + gStatusHeight - kStatusHeight};
    AdjustWindowRectEx(&outer, kShownStyle, FALSE, kWindowExStyle);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    WindowWidth.store(width, std::memory_order_release);
    WindowHeight.store(height, std::memory_order_release);
    WindowLeft.store(HalfDown(GetSystemMetrics(SM_CXSCREEN) - width), std::memory_order_release);
    WindowTop.store(HalfDown(GetSystemMetrics(SM_CYSCREEN) - height), std::memory_order_release);
    winlib::InitCommonControlsOf(ICC_PROGRESS_CLASS);

    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = kClassStyle;
    windowClass.lpfnWndProc = ProgressWindowProc;
    windowClass.cbClsExtra = 4;
    windowClass.cbWndExtra = 4;
    windowClass.hInstance = instance;
    windowClass.hIcon = nullptr;    // no icon of our own: the system's default shows
    windowClass.hIconSm = nullptr;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass)) return false;

    winlib::Utf16Text title;
    {
        winlib::ScopedLock lock(gLock);
        title = PendingTitle;
        gCreationStatusText = PendingStatusText;
        gCreationMaximum = PendingMaximum;
    }
    const HWND window = CreateWindowExW(kWindowExStyle, kClassName, title.c_str(), kWindowStyle,
                                        WindowLeft.load(std::memory_order_relaxed),
                                        WindowTop.load(std::memory_order_relaxed),
                                        WindowWidth.load(std::memory_order_relaxed),
                                        WindowHeight.load(std::memory_order_relaxed), nullptr, nullptr, instance,
                                        nullptr);
    if (!window) {
        StatusHandle.store(nullptr, std::memory_order_release);
        ProgressBarHandle.store(nullptr, std::memory_order_release);
        UnregisterClassW(kClassName, instance);  // so that the next attempt can register it again
        return false;
    }
    MainWindowHandle.store(window, std::memory_order_release);
    WindowCreated.store(true, std::memory_order_release);
    return true;
}

// SetWindowPos on the main window at the centre, topmost, with `flags`.
void PlaceAtCentre(UINT flags) {
    const HWND window = MainWindowHandle.load(std::memory_order_acquire);
    if (!window) return;
    SetWindowPos(window, HWND_TOPMOST, WindowLeft.load(std::memory_order_acquire),
                 WindowTop.load(std::memory_order_acquire), WindowWidth.load(std::memory_order_acquire),
                 WindowHeight.load(std::memory_order_acquire), flags);
}

}  // namespace

namespace SetupForm {

void TSetupForm::Execute() {
    if (!CreateProgressWindow()) {
        PublishCreation(Creation::Failed);
        return;
    }
    // The window lives until the process ends; should it be destroyed from
    // outside, the loop ends and the thread releases its own object.
    FreeOnTerminate = true;
    const HWND window = MainWindowHandle.load(std::memory_order_relaxed);
    PublishCreation(Creation::Created);
    if (!gCreatedHidden) ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace SetupForm

namespace vq {

namespace {

// Main thread only: the caption and the bar's range the window has been
// given (at its creation, or by SetTitle and SetMaximum since), so that a
// ShowProgress that asks for them again does not wait for the window thread
// to set them once more. Unknown until the window exists.
bool gKnown = false;
winlib::Utf16Text gKnownTitle;
int gKnownMaximum = -1;

// Starts the window thread; false when the system refuses one.
bool StartWindowThread(const winlib::Utf16Text& title, const winlib::Utf16Text& text, bool hidden,
                       int maximum = -1) {
    auto* thread = new SetupForm::TSetupForm;
    gKnown = true;
    gKnownTitle = title;
    gKnownMaximum = maximum;
    {
        winlib::ScopedLock lock(gLock);
        PendingTitle = title;
        PendingStatusText = text;
        PendingMaximum = maximum;
        gCreation = Creation::Running;
        gCreatedHidden = hidden;
    }
    SetupContext.ProgressWindow = thread;
    if (!thread->Start()) {
        delete thread;
        SetupContext.ProgressWindow = nullptr;
        PublishCreation(Creation::Idle);
        return false;
    }
    return true;
}

// Waits until the window thread has made its window or failed to; after a
// failure it waits for the thread's end, so that at most one runs.
void AwaitCreation() {
    bool failed;
    {
        winlib::ScopedLock lock(gLock);
        while (gCreation == Creation::Running) gCreationChanged.Wait(gLock);
        failed = gCreation == Creation::Failed;
        if (failed) gCreation = Creation::Idle;
    }
    if (failed) gKnown = false;
    if (failed && SetupContext.ProgressWindow) {
        // The thread ends without a window and does not free itself.
        SetupContext.ProgressWindow->WaitFor();
        delete SetupContext.ProgressWindow;
        SetupContext.ProgressWindow = nullptr;
    }
}

}  // namespace

void PrepareProgress(const winlib::Utf16Text& title, int maximum) {
    if (WindowCreated.load(std::memory_order_acquire) || SetupContext.ProgressWindow) return;
    StartWindowThread(title, winlib::Utf16Text(""), true, maximum < 0 ? 0 : maximum);
}

namespace {

// The bar at 0 of 0..maximum; `maximum` < 0 leaves it as it is.
void StartBar(int maximum) {
    if (maximum < 0) return;
    SetPosition(0);
    if (!(gKnown && gKnownMaximum == maximum)) SetMaximum(maximum);
}

void ShowWithRange(const winlib::Utf16Text& title, const winlib::Utf16Text& text, int maximum) {
    // A window made ahead of time is waited for and then shown like one shown before.
    if (!WindowCreated.load(std::memory_order_acquire) && SetupContext.ProgressWindow) AwaitCreation();
    if (!WindowCreated.load(std::memory_order_acquire)) {
        if (StartWindowThread(title, text, false)) AwaitCreation();
        StartBar(maximum);
        return;
    }
    if (!(gKnown && gKnownTitle == title)) SetTitle(title);
    SetStatusText(text);
    StartBar(maximum);
    PlaceAtCentre(SWP_SHOWWINDOW);
}

}  // namespace

void ShowProgress(const winlib::Utf16Text& title, const winlib::Utf16Text& text) { ShowWithRange(title, text, -1); }

void ShowProgress(const winlib::Utf16Text& title, const winlib::Utf16Text& text, int maximum) {
    ShowWithRange(title, text, maximum < 0 ? 0 : maximum);
}

void SetTitle(const winlib::Utf16Text& title) {
    gKnownTitle = title;
    if (WindowCreated.load(std::memory_order_acquire)) {
        SetWindowTextW(MainWindowHandle.load(std::memory_order_acquire), title.c_str());
        return;
    }
    winlib::ScopedLock lock(gLock);
    PendingTitle = title;
}

// The status line and the bar change without the main thread waiting for the
// window thread: a text or position sent to a window of another thread would
// wait until that thread has painted, and the window thread paints the bar at
// once on every step. They go as notifications, which the window thread takes
// in the order sent, before any message posted to it and before any later
// call (hiding, showing, a reader's look at the text) sent by a thread.
void SetStatusText(const winlib::Utf16Text& text) {
    const HWND status = StatusHandle.load(std::memory_order_acquire);
    if (!status) return;
    const HWND window = MainWindowHandle.load(std::memory_order_acquire);
    auto* copy = new winlib::Utf16Text(text);
    if (window && SendNotifyMessageW(window, kSetStatusMessage, reinterpret_cast<WPARAM>(copy), 0)) return;
    delete copy;
    SetWindowTextW(status, text.c_str());
}

void SetMaximum(int max) {
    gKnownMaximum = max;
    for (;;) {
        const HWND bar = ProgressBarHandle.load(std::memory_order_acquire);
        if (bar && IsWindow(bar)) {
            SendMessageA(bar, PBM_SETRANGE32, 0, max);
            if (static_cast<int>(SendMessageA(bar, PBM_GETRANGE, FALSE, 0)) == max) return;
        } else if (CreatorRunning()) {
            Sleep(1);
        } else {
            return;  // no window thread is creating a bar, and none holds one
        }
    }
}

void SetPosition(int position) {
    const HWND bar = ProgressBarHandle.load(std::memory_order_acquire);
    if (bar) SendNotifyMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void HideProgress() { PlaceAtCentre(SWP_HIDEWINDOW); }

}  // namespace vq

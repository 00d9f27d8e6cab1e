#include "SetupForm.h"

#include <windows.h>
#include <commctrl.h>

#include <atomic>

#include "driver/Commons.h"
#include "winlib/CommonControls.h"
#include "winlib/Sync.h"

namespace {

constexpr const wchar_t* kClassName = L"PlainWindow";
constexpr int kWidth = 408;
constexpr int kHeight = 76;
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

std::atomic<int> WindowLeft{0};
std::atomic<int> WindowTop{0};
std::atomic<HWND> MainWindowHandle{nullptr};
std::atomic<HWND> StatusHandle{nullptr};
std::atomic<HWND> ProgressBarHandle{nullptr};
std::atomic<bool> WindowCreated{false};

// Window thread only: the status text the window is created with.
winlib::Utf16Text gCreationStatusText;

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

LRESULT CALLBACK ProgressWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const HINSTANCE instance = GetModuleHandleA(nullptr);
            StatusHandle.store(CreateWindowExW(0, L"STATIC", gCreationStatusText.c_str(), WS_CHILD | WS_VISIBLE, 2,
                                               2, 399, 20, window, nullptr, instance, nullptr),
                               std::memory_order_release);
            ProgressBarHandle.store(CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | WS_THICKFRAME,
                                                    2, 24, 400, 20, window, nullptr, instance, nullptr),
                                    std::memory_order_release);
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
    WindowLeft.store(HalfDown(GetSystemMetrics(SM_CXSCREEN) - kWidth), std::memory_order_release);
    WindowTop.store(HalfDown(GetSystemMetrics(SM_CYSCREEN) - kHeight), std::memory_order_release);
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
    }
    const HWND window = CreateWindowExW(kWindowExStyle, kClassName, title.c_str(), WS_DLGFRAME,
                                        WindowLeft.load(std::memory_order_relaxed),
                                        WindowTop.load(std::memory_order_relaxed), kWidth, kHeight, nullptr,
                                        nullptr, instance, nullptr);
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
                 WindowTop.load(std::memory_order_acquire), kWidth, kHeight, flags);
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
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace SetupForm

namespace vq {

void ShowProgress(const winlib::Utf16Text& title, const winlib::Utf16Text& text) {
    if (WindowCreated.load(std::memory_order_acquire)) {
        SetTitle(title);
        SetStatusText(text);
        PlaceAtCentre(SWP_SHOWWINDOW);
        return;
    }
    auto* thread = new SetupForm::TSetupForm;
    {
        winlib::ScopedLock lock(gLock);
        PendingTitle = title;
        PendingStatusText = text;
        gCreation = Creation::Running;
    }
    SetupContext.ProgressWindow = thread;
    if (!thread->Start()) {
        delete thread;
        SetupContext.ProgressWindow = nullptr;
        PublishCreation(Creation::Idle);
        return;
    }
    bool failed;
    {
        winlib::ScopedLock lock(gLock);
        while (gCreation == Creation::Running) gCreationChanged.Wait(gLock);
        failed = gCreation == Creation::Failed;
        if (failed) gCreation = Creation::Idle;
    }
    if (failed) {
        // The thread ends without a window and does not free itself: wait for
        // its end, so that at most one window thread ever runs.
        thread->WaitFor();
        delete thread;
        SetupContext.ProgressWindow = nullptr;
    }
}

void SetTitle(const winlib::Utf16Text& title) {
    if (WindowCreated.load(std::memory_order_acquire)) {
        SetWindowTextW(MainWindowHandle.load(std::memory_order_acquire), title.c_str());
        return;
    }
    winlib::ScopedLock lock(gLock);
    PendingTitle = title;
}

void SetStatusText(const winlib::Utf16Text& text) {
    const HWND status = StatusHandle.load(std::memory_order_acquire);
    if (status) SetWindowTextW(status, text.c_str());
}

void SetMaximum(int max) {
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
    if (bar) SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void HideProgress() { PlaceAtCentre(SWP_HIDEWINDOW); }

}  // namespace vq

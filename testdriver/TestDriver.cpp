#include "TestDriver.h"

#include <algorithm>

namespace vqtest {

static std::wstring WideFromCodePage(UINT codePage, const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    const int size = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(size, L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], size);
    return out;
}

static std::string CodePageFromWide(UINT codePage, const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size =
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

std::string Utf8FromWide(const std::wstring& text) { return CodePageFromWide(CP_UTF8, text); }
std::wstring WideFromUtf8(const std::string& text) { return WideFromCodePage(CP_UTF8, text); }
std::string Utf8FromCp1251(const std::string& bytes) { return Utf8FromWide(WideFromCodePage(1251, bytes)); }
std::string Cp1251FromUtf8(const std::string& text) { return CodePageFromWide(1251, WideFromUtf8(text)); }

std::wstring WideWindowText(HWND window) {
    // WM_GETTEXT works across processes for every window class, also for
    // controls whose owner is busy (it is answered by the owner's thread).
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return std::wstring();
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG, 2000,
                        &copied);
    text.resize(std::min<size_t>(copied, length));
    return text;
}

std::string WindowText(HWND window) { return Utf8FromWide(WideWindowText(window)); }

std::string ClassName(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

WindowInfo Describe(HWND window) {
    WindowInfo info;
    info.handle = window;
    info.className = ClassName(window);
    info.caption = WindowText(window);
    info.visible = IsWindowVisible(window) != FALSE;
    info.enabled = IsWindowEnabled(window) != FALSE;
    GetWindowThreadProcessId(window, &info.processId);
    GetWindowRect(window, &info.rect);
    info.style = GetWindowLongA(window, GWL_STYLE);
    info.exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    return info;
}

namespace {
struct EnumState {
    DWORD processId;
    bool visibleOnly;
    std::vector<WindowInfo>* out;
};
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
    auto* state = reinterpret_cast<EnumState*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (state->processId != 0 && pid != state->processId) return TRUE;
    if (state->visibleOnly && !IsWindowVisible(window)) return TRUE;
    state->out->push_back(Describe(window));
    return TRUE;
}
BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}
std::string WithoutAmpersands(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}
}  // namespace

std::vector<WindowInfo> TopLevelWindows(DWORD processId, bool visibleOnly) {
    std::vector<WindowInfo> out;
    EnumState state{processId, visibleOnly, &out};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&state));
    return out;
}

std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> out;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&out));
    return out;
}

std::optional<MessageBoxInfo> ReadMessageBox(HWND box) {
    if (!IsWindow(box) || ClassName(box) != "#32770") return std::nullopt;
    MessageBoxInfo info;
    info.handle = box;
    info.caption = WindowText(box);
    info.style = GetWindowLongA(box, GWL_STYLE);
    info.exStyle = GetWindowLongA(box, GWL_EXSTYLE);
    if (HWND text = GetDlgItem(box, 0xFFFF)) {
        info.text = WindowText(text);
    }
    for (HWND child : ChildWindows(box)) {
        if (ClassName(child) == "Button" && IsWindowVisible(child)) {
            info.buttons.push_back(WithoutAmpersands(WindowText(child)));
        }
    }
    return info;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int stepMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (static_cast<int>(GetTickCount() - start) >= timeoutMs) return false;
        Sleep(stepMs);
    }
}

HWND WaitForWindow(DWORD processId, const std::string& className, int timeoutMs, const std::string& caption) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (const WindowInfo& w : TopLevelWindows(processId)) {
                if (w.className == className && (caption.empty() || w.caption == caption)) {
                    found = w.handle;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

std::optional<MessageBoxInfo> WaitForMessageBox(DWORD processId, int timeoutMs) {
    HWND box = WaitForWindow(processId, "#32770", timeoutMs);
    if (!box) return std::nullopt;
    // The box is visible before its buttons are all labelled; read it settled.
    std::optional<MessageBoxInfo> info;
    WaitUntil(
        [&] {
            info = ReadMessageBox(box);
            return info && !info->buttons.empty() && !info->text.empty();
        },
        2000);
    return info ? info : ReadMessageBox(box);
}

bool NoMessageBoxWithin(DWORD processId, int timeoutMs) {
    return WaitForWindow(processId, "#32770", timeoutMs) == nullptr;
}

HWND FindControl(HWND parent, const std::string& label, const std::string& className) {
    const std::string wanted = WithoutAmpersands(label);
    for (HWND child : ChildWindows(parent)) {
        if (!className.empty() && ClassName(child) != className) continue;
        // Either as the system shows it or as the installer's single bytes.
        if (WithoutAmpersands(WindowText(child)) == wanted) {
            return child;
        }
    }
    return nullptr;
}

bool ClickControl(HWND control) {
    if (!control || !IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
    HWND top = GetAncestor(control, GA_ROOT);
    if (top && !IsWindowEnabled(top)) return false;
    return PostMessageA(control, BM_CLICK, 0, 0) != FALSE;
}

bool ClickButton(HWND parent, const std::string& label) { return ClickControl(FindControl(parent, label, "Button")); }

bool AnswerMessageBox(const MessageBoxInfo& box, const std::string& label) {
    HWND button = FindControl(box.handle, label, "Button");
    if (!button || !IsWindowEnabled(button)) return false;
    const int id = GetDlgCtrlID(button);
    return PostMessageA(box.handle, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != FALSE;
}

HWND FocusedWindow(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool PressKey(HWND target, WORD virtualKey) {
    if (!target) return false;
    const UINT scan = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    const LPARAM up = down | (1 << 30) | (static_cast<LPARAM>(1) << 31);
    return PostMessageA(target, WM_KEYDOWN, virtualKey, down) && PostMessageA(target, WM_KEYUP, virtualKey, up);
}

bool SetControlText(HWND control, const std::string& text) {
    if (!control) return false;
    const std::wstring wide = WideFromUtf8(text);
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG, 5000,
                               &result) != 0 &&
           result != 0;
}

bool IsChecked(HWND checkBox) {
    DWORD_PTR state = 0;
    SendMessageTimeoutA(checkBox, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state);
    return state == BST_CHECKED;
}

Process::~Process() {
    if (process_) CloseHandle(process_);
}

bool Process::Start(const std::wstring& commandLine, const std::wstring& folder) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        return false;
    }
    // For a program of the build machine Wine 8 gives no process and leaves
    // garbage in the thread handle (testdriver/UnixLinks.cpp): not closed.
    if (info.hProcess) CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    return true;
}

bool Process::Start(const std::string& commandLine, const std::string& folder) {
    auto wide = [](const std::string& text) {
        std::wstring out(text.size(), L'\0');
        out.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0],
                                       static_cast<int>(out.size())));
        return out;
    };
    return Start(wide(commandLine), wide(folder));
}

bool Process::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Process::Wait(int timeoutMs) {
    if (!process_) return std::nullopt;
    if (WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

void Process::Kill() {
    if (Running()) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 5000);
    }
}

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

}  // namespace vqtest

namespace vqtest {

BoxAnswerer::BoxAnswerer(std::vector<std::string> answers, int timeoutMs, Observer observe)
    : answers_(std::move(answers)), timeoutMs_(timeoutMs), observe_(std::move(observe)), thread_([this] { Run(); }) {}

BoxAnswerer::~BoxAnswerer() { Finish(); }

std::vector<MessageBoxInfo> BoxAnswerer::Finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

void BoxAnswerer::Run() {
    const DWORD self = GetCurrentProcessId();
    const DWORD start = GetTickCount();
    std::vector<HWND> answered;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
        }
        if (static_cast<int>(GetTickCount() - start) > timeoutMs_) return;
        for (const WindowInfo& w : TopLevelWindows(self)) {
            if (w.className != "#32770") continue;
            if (std::find(answered.begin(), answered.end(), w.handle) != answered.end()) continue;
            std::optional<MessageBoxInfo> info;
            WaitUntil(
                [&] {
                    info = ReadMessageBox(w.handle);
                    return info && !info->buttons.empty() && !info->text.empty();
                },
                2000);
            if (!info || info->buttons.empty()) continue;
            if (observe_) observe_(*info);
            size_t index;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                index = seen_.size();
                seen_.push_back(*info);
            }
            std::string label = answers_.empty() ? std::string() : answers_[std::min(index, answers_.size() - 1)];
            if (label.empty()) label = info->buttons.front();
            if (!AnswerMessageBox(*info, label)) AnswerMessageBox(*info, info->buttons.front());
            answered.push_back(w.handle);
        }
        Sleep(10);
    }
}

}  // namespace vqtest

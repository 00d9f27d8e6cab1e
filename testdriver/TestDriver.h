// The test driver: finds the installer's windows and message boxes, reads their
// texts (converted to UTF-8 for assertions), presses their buttons and waits
// with a bound. It acts the way a person does: through the windows only.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vqtest {

// Text conversions. The installer's sources hold Windows-1251 text; its
// windows hold UTF-16, which the driver reads and gives as UTF-8.
std::string Utf8FromWide(const std::wstring& text);
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromCp1251(const std::string& bytes);
std::string Cp1251FromUtf8(const std::string& text);

// The window's text as the system holds it (UTF-16, what a screen reader
// reads), in UTF-8.
std::string WindowText(HWND window);
std::wstring WideWindowText(HWND window);
std::string ClassName(HWND window);

struct WindowInfo {
    HWND handle = nullptr;
    std::string className;
    std::string caption;
    bool visible = false;
    bool enabled = false;
    DWORD processId = 0;
    RECT rect = {};
    LONG style = 0;
    LONG exStyle = 0;
};
WindowInfo Describe(HWND window);

// Top-level windows; processId 0 lists those of every process.
std::vector<WindowInfo> TopLevelWindows(DWORD processId = 0, bool visibleOnly = true);
std::vector<HWND> ChildWindows(HWND parent);

struct MessageBoxInfo {
    HWND handle = nullptr;
    std::string caption;
    std::string text;
    std::vector<std::string> buttons;  // labels without the "&" marks
    LONG style = 0;
    LONG exStyle = 0;
};
std::optional<MessageBoxInfo> ReadMessageBox(HWND box);

// Repeats `condition` every stepMs until it holds or timeoutMs have passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int stepMs = 25);

// A visible top-level window of the process with the class (and, when given,
// the caption); null when none appears in time.
HWND WaitForWindow(DWORD processId, const std::string& className, int timeoutMs,
                   const std::string& caption = std::string());
std::optional<MessageBoxInfo> WaitForMessageBox(DWORD processId, int timeoutMs);
// True when no message box of the process appears within the time.
bool NoMessageBoxWithin(DWORD processId, int timeoutMs);

// The child control (any depth) whose label, without "&", is `label`, as the
// system holds it.
HWND FindControl(HWND parent, const std::string& label, const std::string& className = std::string());
// Presses a button the way a click would; false when it is missing, hidden or
// disabled (a posted click would press a disabled button, a person could not).
bool ClickButton(HWND parent, const std::string& label);
bool ClickControl(HWND control);
// Answers a message box by its button's label ("OK", "Да", "&Yes" all work).
bool AnswerMessageBox(const MessageBoxInfo& box, const std::string& label);

// The control that has the keyboard focus in the thread that owns `window`.
HWND FocusedWindow(HWND window);
// Posts a key press (down and up) to `target`, as the keyboard would deliver
// it to the focused control.
bool PressKey(HWND target, WORD virtualKey);
// Sets the text of an edit as typing would leave it.
bool SetControlText(HWND control, const std::string& text);
// The check state of a check box.
bool IsChecked(HWND checkBox);

// A started program.
class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Start(const std::string& commandLine, const std::string& folder = std::string());
    // The same with UTF-16 text, for paths that the ANSI code page cannot write.
    bool Start(const std::wstring& commandLine, const std::wstring& folder = std::wstring());
    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_; }
    bool Running() const;
    // Exit code, or nullopt when it still runs after timeoutMs.
    std::optional<DWORD> Wait(int timeoutMs);
    void Kill();

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// Folder of the running test program, with a final "\".
std::string ProgramFolder();

}  // namespace vqtest

#include <mutex>
#include <thread>

namespace vqtest {

// Answers the message boxes that this process shows, on a thread of its own,
// so that a test can call code that asks the user. Each box is read, recorded
// and answered with the next label of `answers` (the last one repeats; none or
// an empty label: the first button). A label the box lacks still closes it with
// its first button, so that a wrong expectation fails a test instead of
// hanging it.
class BoxAnswerer {
public:
    // Called on the answering thread for each box, before it is answered.
    using Observer = std::function<void(const MessageBoxInfo&)>;
    explicit BoxAnswerer(std::vector<std::string> answers, int timeoutMs = 15000, Observer observe = nullptr);
    ~BoxAnswerer();
    // Stops answering and returns every box seen, in order.
    std::vector<MessageBoxInfo> Finish();

private:
    void Run();

    std::vector<std::string> answers_;
    int timeoutMs_;
    Observer observe_;
    std::vector<MessageBoxInfo> seen_;
    std::mutex mutex_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace vqtest

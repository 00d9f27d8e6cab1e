// Command-line face of the test driver, for scripts that walk through the
// installer (the demo run, screenshots). Prints UTF-8; exit code 1 on time-out.
//   vqdrive list
//   vqdrive wait-window CLASS [TIMEOUT_MS]
//   vqdrive wait-gone CLASS [TIMEOUT_MS]
//   vqdrive read-box [TIMEOUT_MS]
//   vqdrive answer-box LABEL [TIMEOUT_MS]
//   vqdrive answer-box-first [TIMEOUT_MS]     (with its first button, whatever the language)
//   vqdrive click CLASS LABEL [TIMEOUT_MS]
//   vqdrive close CLASS [TIMEOUT_MS]        (as the window's close box does)
//   vqdrive find CAPTION LABEL [TIMEOUT_MS]    (waits for a control of the window with that caption)
//   vqdrive press CAPTION LABEL [TIMEOUT_MS]   (and presses it)
//   vqdrive hold FILE MS                     (holds FILE open for reading, as a reader that shares only reading)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestDriver.h"

using namespace vqtest;

static int Timeout(const std::vector<std::string>& args, size_t index, int fallback) {
    return args.size() > index ? std::atoi(args[index].c_str()) : fallback;
}

static void PrintBox(const MessageBoxInfo& box) {
    std::printf("caption: %s\ntext: %s\n", box.caption.c_str(), box.text.c_str());
    for (const std::string& b : box.buttons) std::printf("button: %s\n", b.c_str());
}

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(Utf8FromWide(argv[i]));
    LocalFree(argv);
    if (args.empty()) {
        std::fprintf(stderr, "usage: vqdrive list|wait-window|wait-gone|read-box|answer-box|click|close ...\n");
        return 2;
    }
    const std::string& command = args[0];
    if (command == "list") {
        for (const WindowInfo& w : TopLevelWindows(0)) {
            std::printf("%p pid=%lu class=%s caption=%s\n", static_cast<void*>(w.handle), w.processId,
                        w.className.c_str(), w.caption.c_str());
        }
        return 0;
    }
    if (command == "wait-window" && args.size() >= 2) {
        HWND w = WaitForWindow(0, args[1], Timeout(args, 2, 10000));
        if (!w) return 1;
        std::printf("%p\n", static_cast<void*>(w));
        return 0;
    }
    if (command == "wait-gone" && args.size() >= 2) {
        return WaitUntil([&] { return WaitForWindow(0, args[1], 0) == nullptr; }, Timeout(args, 2, 10000)) ? 0 : 1;
    }
    if (command == "read-box") {
        auto box = WaitForMessageBox(0, Timeout(args, 1, 10000));
        if (!box) return 1;
        PrintBox(*box);
        return 0;
    }
    if (command == "answer-box" && args.size() >= 2) {
        auto box = WaitForMessageBox(0, Timeout(args, 2, 10000));
        if (!box) return 1;
        PrintBox(*box);
        return AnswerMessageBox(*box, args[1]) ? 0 : 1;
    }
    if (command == "answer-box-first") {
        auto box = WaitForMessageBox(0, Timeout(args, 1, 10000));
        if (!box || box->buttons.empty()) return 1;
        PrintBox(*box);
        return AnswerMessageBox(*box, box->buttons.front()) ? 0 : 1;
    }
    if (command == "click" && args.size() >= 3) {
        HWND w = WaitForWindow(0, args[1], Timeout(args, 3, 10000));
        if (!w) return 1;
        bool clicked = WaitUntil([&] { return ClickButton(w, args[2]); }, 3000);
        return clicked ? 0 : 1;
    }
    if ((command == "press" || command == "find") && args.size() >= 3) {
        HWND window = nullptr;
        const bool found = WaitUntil(
            [&] {
                for (const WindowInfo& w : TopLevelWindows(0)) {
                    if (w.caption == args[1] && w.className != "#32770") {
                        window = w.handle;
                        return FindControl(window, args[2]) != nullptr;
                    }
                }
                return false;
            },
            Timeout(args, 3, 10000));
        if (!found) return 1;
        if (command == "find") return 0;
        return WaitUntil([&] { return ClickControl(FindControl(window, args[2])); }, 3000) ? 0 : 1;
    }
    if (command == "hold" && args.size() >= 3) {
        const HANDLE file = CreateFileW(WideFromUtf8(args[1]).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
        Sleep(static_cast<DWORD>(std::atoi(args[2].c_str())));
        CloseHandle(file);
        return 0;
    }
    if (command == "close" && args.size() >= 2) {
        HWND w = WaitForWindow(0, args[1], Timeout(args, 2, 10000));
        if (!w) return 1;
        return PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
    }
    std::fprintf(stderr, "vqdrive: unknown command or missing arguments\n");
    return 2;
}

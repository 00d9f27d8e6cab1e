// Stand-in for the product's main program. It keeps the contract the installer
// relies on: while it runs it holds the named file mapping "vquonel_memfile",
// it has a top-level main window of class "TVQMainForm", and it ends when that
// window's thread receives WM_QUIT. Its window shows the folder it was started
// in, so that a test can read it.
#include <windows.h>

#include <string>

#include "product/Product.h"

static LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, product::kInstanceMapping);

    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = product::kMainWindowClass;
    RegisterClassExA(&windowClass);

    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    HWND window = CreateWindowExA(0, product::kMainWindowClass, product::kProgramName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 480,
                                  160, nullptr, nullptr, instance, nullptr);
    const std::string text = std::string(product::kProgramName) + " " + product::kVersionText + " (stand-in)\r\nStarted in: " + folder;
    CreateWindowExA(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE, 12, 12, 440, 60, window,
                    reinterpret_cast<HMENU>(100), instance, nullptr);
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (mapping) CloseHandle(mapping);
    return 0;
}

// Stand-in for the product's uninstaller. It tells what it is and removes
// nothing: the real uninstaller is a separate program that the installer only
// carries.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    MessageBoxA(nullptr,
                "This is the stand-in uninstaller of the Quonel test payload.\r\n"
                "It removes nothing.",
                "Quonel", MB_OK | MB_ICONINFORMATION);
    return 0;
}

#include "TestInstallation.h"

#include "E2eSupport.h"

namespace e2e {

void RemoveTestInstallation(const std::string& target) {
    RegDeleteTreeAt(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel");
    RemoveTree(target);
    const std::string programs =
        RegRead(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                "Common Programs")
            .value_or("");
    if (!programs.empty()) RemoveTree(programs + "\\Quonel\\");
    for (HWND w = FindWindowA("TVQMainForm", nullptr); w; w = FindWindowA("TVQMainForm", nullptr)) {
        PostMessageA(w, WM_QUIT, 0, 0);
        vqtest::WaitUntil([&] { return !IsWindow(w); }, 5000);
    }
}

}  // namespace e2e

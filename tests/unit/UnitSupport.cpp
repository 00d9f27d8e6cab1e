#include "UnitSupport.h"

#include <commctrl.h>

#include "driver/Commons.h"
#include "product/Product.h"
#include "testdriver/TestDriver.h"

namespace unittest {

void ClearSetupContext() {
    vq::SetupContext.Registry.reset();
    vq::SetupContext = vq::TSetupContext{};
}

void ResetSetupContext() {
    ClearSetupContext();
    vq::InitCommons();
    vq::SetupContext.ShortName = product::kShortName;
    vq::SetupContext.ProgramName = product::kProgramName;
    vq::SetupContext.ProgramNameEn = product::kProgramNameEn;
    vq::SetupContext.VersionText = product::kVersionText;
}

std::string Shown(const std::string& cp1251) { return vqtest::Utf8FromCp1251(cp1251); }

std::string InstallFailure(const std::string& path) {
    return vq::SetupContext.RussianLocale ? Shown("Не удается установить файл " + path) : "Can't install file " + path;
}

HWND FindProgressWindow() { return FindWindowA("PlainWindow", nullptr); }

ProgressView ReadProgress() {
    ProgressView view;
    view.window = FindProgressWindow();
    if (!view.window) return view;
    view.visible = IsWindowVisible(view.window) != FALSE;
    view.caption = vqtest::WindowText(view.window);
    GetWindowRect(view.window, &view.rect);
    for (HWND child : vqtest::ChildWindows(view.window)) {
        const std::string cls = vqtest::ClassName(child);
        if (_stricmp(cls.c_str(), "Static") == 0) view.status = child;
        if (cls == "msctls_progress32") view.bar = child;
    }
    if (view.status) view.statusText = vqtest::WindowText(view.status);
    if (view.bar) {
        view.maximum = static_cast<int>(SendMessageA(view.bar, PBM_GETRANGE, FALSE, 0));
        view.position = static_cast<int>(SendMessageA(view.bar, PBM_GETPOS, 0, 0));
    }
    return view;
}

POINT ProgressCentre() {
    return POINT{(GetSystemMetrics(SM_CXSCREEN) - 408) / 2, (GetSystemMetrics(SM_CYSCREEN) - 76) / 2};
}

}  // namespace unittest

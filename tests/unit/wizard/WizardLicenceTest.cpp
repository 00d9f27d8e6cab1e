// The wizard's form in-process: its state right after creation and the
// licence text's paragraphs with their style, colour and bullets.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <string>
#include <vector>

#include "driver/Commons.h"
#include "winlib/Controls.h"
#include "wizard/VQSetupForm.h"

namespace {

struct Paragraph {
    const char* starts;
    bool italic;
    COLORREF colour;
    bool bullet;
};

TEST(WizardForm, CreationStateAndLicenceParagraphs) {
    vq::SetupContext.ProgramName = "Quonel";
    vq::SetupContext.VersionText = "7700";
    vq::SetupContext.InstallDir = "C:\\Program Files\\VQuonel\\";
    vq::SetupContext.InstallConfirmed = true;
    vq::SetupContext.CreateDesktopIcon = vq::SetupContext.RunAfterInstall = false;
    VQSetupForm::TSetupForm form;
    ASSERT_TRUE(form.Create());
    EXPECT_FALSE(vq::SetupContext.InstallConfirmed);
    EXPECT_TRUE(vq::SetupContext.CreateDesktopIcon);
    EXPECT_TRUE(vq::SetupContext.RunAfterInstall);

    // The check boxes are as wide as their captions in the form's font, plus 24.
    for (HWND box : {form.LicenceCheckBox, form.DesktopIconCheckBox, form.RunCheckBox}) {
        RECT r;
        GetWindowRect(box, &r);
        EXPECT_EQ(r.right - r.left, winlib::TextWidth(form.Font(), winlib::GetWideText(box)) + 24);
    }

    const Paragraph expected[] = {
        {"Если Вы устанавливаете", true, GetSysColor(COLOR_WINDOWTEXT), false},
        {"Если Вы не согласны", true, GetSysColor(COLOR_WINDOWTEXT), false},
        {"Программа является бесплатной", false, RGB(0, 0, 255), true},
        {"Запрещается любая модификация", false, RGB(0, 0, 255), true},
        {"Строка пути к папке", false, RGB(255, 0, 0), true},
        {"Программа распространяется по принципу", false, RGB(0, 0, 255), true},
    };
    HWND edit = form.LicenceRichEdit;
    // Paragraph starts in the control's own positions, where a paragraph mark is one character.
    const std::wstring text = winlib::GetWideText(edit).c_str();
    std::vector<std::wstring> paragraphs;
    std::vector<LONG> starts;
    LONG position = 0;
    size_t from = 0;
    for (;;) {
        const size_t end = text.find(L"\r\n", from);
        starts.push_back(position);
        paragraphs.push_back(text.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from));
        if (end == std::wstring::npos) break;
        position += static_cast<LONG>(end - from) + 1;
        from = end + 2;
    }
    ASSERT_EQ(paragraphs.size(), std::size(expected));
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        SCOPED_TRACE(expected[i].starts);
        // The control's own UTF-16 text is the Russian text on every code page.
        EXPECT_EQ(paragraphs[i].rfind(winlib::Utf16Text(expected[i].starts).c_str(), 0), 0u);
        SendMessageW(edit, EM_SETSEL, starts[i] + 1, starts[i] + 2);
        CHARFORMATW cf = {};
        cf.cbSize = sizeof(cf);
        SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        EXPECT_EQ((cf.dwEffects & CFE_ITALIC) != 0, expected[i].italic);
        EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
        const COLORREF colour = (cf.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : cf.crTextColor;
        EXPECT_EQ(colour, expected[i].colour);
        PARAFORMAT pf = {};
        pf.cbSize = sizeof(pf);
        SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
        EXPECT_EQ(pf.wNumbering == PFN_BULLET, expected[i].bullet);
        EXPECT_EQ(pf.dxStartIndent, expected[i].bullet ? 200 : 0) << "10 points in";
    }
    EXPECT_EQ(paragraphs[4], std::wstring((winlib::Utf16Text(VQSetupForm::PathRuleText) + ".").c_str()));
}

}  // namespace

// Paths handed on as ANSI text on every code page: AnsiPath, built with a
// conversion that holds to the documented rules (tests/doubles), so that a
// call the system refuses on Windows fails here too, also under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "winlib/CodePageConversion.h"
#include "winlib/Folders.h"
#include "winlib/TextUtil.h"

namespace {

std::wstring Wide(const std::string& ansi) { return winlib::WideFromAnsi(ansi).data(); }

TEST(AnsiPath, TheConversionUnderTestRefusesWhatWindowsRefuses) {
    // The call the folders used to make: no best fit, with a used-default flag.
    BOOL lossy = FALSE;
    char out[16] = {};
    SetLastError(0);
    EXPECT_EQ(winlib::ConvertFromWide(CP_UTF8, WC_NO_BEST_FIT_CHARS, L"C:\\", -1, out, sizeof(out), nullptr, &lossy), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(winlib::ConvertFromWide(CP_UTF8, WC_NO_BEST_FIT_CHARS, L"C:\\", -1, out, sizeof(out), nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    EXPECT_EQ(winlib::ConvertFromWide(CP_UTF8, 0, L"C:\\", -1, out, sizeof(out), nullptr, nullptr), 4);
    EXPECT_EQ(winlib::ConvertFromWide(1252, WC_NO_BEST_FIT_CHARS, L"C:\\", -1, out, sizeof(out), nullptr, &lossy), 4);
}

TEST(AnsiPath, FlaglessCodePagesAreTheDocumentedOnes) {
    for (UINT page : {42u, 50220u, 50221u, 50222u, 50225u, 50227u, 50229u, 52936u, 54936u, 57002u, 57011u, 65000u,
                      65001u}) {
        EXPECT_TRUE(winlib::ConversionTakesNoFlags(page)) << page;
    }
    for (UINT page : {437u, 866u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 20127u, 57001u, 57012u}) {
        EXPECT_FALSE(winlib::ConversionTakesNoFlags(page)) << page;
    }
}

// Folders that do not exist, so that no short name can stand in: the path
// itself comes back exactly where the code page writes every character of
// it, otherwise nothing.
TEST(AnsiPath, APathComesBackWhereTheCodePageWritesIt) {
    const UINT acp = GetACP();
    const struct {
        const wchar_t* path;
        bool written;  // whether this run's code page writes every character
    } cases[] = {
        {L"C:\\Program Files\\VQuonel\\", true},
        {L"C:\\vq-missing\\\x041A\x0432\x043E\x043D\x0435\x043B\\", acp == 1251 || acp == CP_UTF8},  // Cyrillic
        {L"C:\\vq-missing\\caf\x00E9\\", acp == 1252 || acp == CP_UTF8},                             // e acute
        {L"C:\\vq-missing\\\x4E2D\x6587\\", acp == CP_UTF8},                                         // Chinese
        {L"C:\\vq-missing\\\xD800x\\", false},  // a lone surrogate: UTF-8 has no form for it either
    };
    for (const auto& c : cases) {
        const std::string ansi = winlib::AnsiPath(c.path);
        if (c.written) {
            EXPECT_EQ(Wide(ansi), c.path) << "code page " << acp;
        } else {
            EXPECT_EQ(ansi, "") << "code page " << acp;
        }
    }
}

}  // namespace

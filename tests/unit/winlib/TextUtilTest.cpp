// The text helpers: the number syntax that the language file's version line
// and the other integer texts are read with, and the wide text put together
// from the program's own texts and the system's.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "winlib/TextUtil.h"

namespace {

TEST(TextUtil, StrToIntSyntax) {
    struct Case {
        const char* text;
        bool valid;
        int32_t value;
    };
    const Case cases[] = {
        {"0", true, 0},           {"12", true, 12},           {"007", true, 7},
        {"-5", true, -5},         {"+5", true, 5},            {"   3", true, 3},
        {"  -3", true, -3},       {"$ff", true, 255},         {"$FF", true, 255},
        {"x1A", true, 26},        {"X1a", true, 26},          {"0x10", true, 16},
        {"0X10", true, 16},       {"-$10", true, -16},        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"", false, 0},           {" ", false, 0},            {"-", false, 0},
        {"+", false, 0},          {"$", false, 0},            {"0x", false, 0},
        {"12 ", false, 0},        {"12\t", false, 0},         {"\t12", false, 0},
        {"- 1", false, 0},        {"+-1", false, 0},          {"1e3", false, 0},
        {"12a", false, 0},        {"$1G", false, 0},          {"2147483648", false, 0},
        {"-2147483649", false, 0}, {"$100000000", false, 0},  {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        int32_t value = 123456;
        EXPECT_EQ(winlib::TryStrToInt(c.text, value), c.valid) << '"' << c.text << '"';
        EXPECT_EQ(value, c.valid ? c.value : 123456) << '"' << c.text << '"';
    }
}

// The program's own texts read as Windows-1251 on every code page; a path
// from the system as the system's code page has it. Here a literal of the
// sources (Windows-1251 bytes) next to a path made by the system in this
// run's code page.
TEST(Utf16Text, OwnTextsAndSystemTextsEachReadInTheirCodePage) {
    EXPECT_STREQ(winlib::Utf16Text("Далее").c_str(), L"\x0414\x0430\x043B\x0435\x0435");
    EXPECT_STREQ(winlib::OwnText(std::string("Квонель-Софт")).c_str(),
                 L"\x041A\x0432\x043E\x043D\x0435\x043B\x044C-\x0421\x043E\x0444\x0442");
    EXPECT_STREQ(winlib::Utf16Text().c_str(), L"");
    EXPECT_TRUE(winlib::Utf16Text("").empty());

    // A folder name with a letter of this run's code page, as an ANSI call gives it.
    const wchar_t letter = GetACP() == 1252 ? L'\x00E9' : L'\x0436';
    const std::wstring folder = std::wstring(L"C:\\Games ") + letter + L"\\";
    char ansi[64] = {};
    WideCharToMultiByte(CP_ACP, 0, folder.c_str(), -1, ansi, sizeof(ansi), nullptr, nullptr);

    const winlib::Utf16Text text = "Не удается установить файл " + winlib::SystemText(ansi) + "vqf.pak";
    const std::wstring expected = L"\x041D\x0435 \x0443\x0434\x0430\x0435\x0442\x0441\x044F "
                                  L"\x0443\x0441\x0442\x0430\x043D\x043E\x0432\x0438\x0442\x044C "
                                  L"\x0444\x0430\x0439\x043B " + folder + L"vqf.pak";
    EXPECT_EQ(std::wstring(text.c_str()), expected);
    EXPECT_EQ(text.size(), expected.size());
}

}  // namespace

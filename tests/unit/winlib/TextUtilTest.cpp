// The text helpers: the number syntax that the language file's version line
// and the other integer texts are read with.
#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace

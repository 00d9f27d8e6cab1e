// Small text routines over single-byte strings, in the forms the installer
// needs: letter case of A to Z only, trimming of blanks and control characters,
// and decimal text of integers.
#pragma once

#include <string>

namespace winlib {

std::string AsciiLower(std::string text);
std::string AsciiUpper(std::string text);
// Removes leading and trailing characters up to and including the blank.
std::string Trim(const std::string& text);
std::string IntToStr(long long value);

}  // namespace winlib

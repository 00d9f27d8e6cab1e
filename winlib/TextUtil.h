// Small text routines over single-byte strings, in the forms the installer
// needs: letter case of A to Z only, trimming of blanks and control characters,
// decimal text of integers, and ANSI text in the UTF-16 form the wide calls
// want.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winlib {

// UTF-16 text with its terminating NUL, as the wide calls take and give it.
// Not std::wstring: that links the runtime's whole wide-string code (tens of
// KiB) into the installer.
using WideText = std::vector<wchar_t>;

std::string AsciiLower(std::string text);
std::string AsciiUpper(std::string text);
// Removes leading and trailing characters up to and including the blank.
std::string Trim(const std::string& text);
std::string IntToStr(long long value);
// Reads a whole text as a signed 32-bit integer: optional leading spaces, an
// optional "+" or "-", then decimal digits, or hexadecimal digits (either
// letter case) behind "$", "x" or "0x", and nothing else: a trailing blank
// makes the text invalid. Decimal values must lie in the 32-bit range;
// hexadecimal ones may use all 32 bits and are read as that bit pattern
// ("$FFFFFFFF" is -1). False, with `value` untouched, for anything else.
bool TryStrToInt(const std::string& text, int32_t& value);
// ANSI text as UTF-16, ended by a NUL.
WideText WideFromAnsi(const std::string& text);

}  // namespace winlib

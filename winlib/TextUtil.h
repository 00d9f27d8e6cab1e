// Small text routines over single-byte strings, in the forms the installer
// needs: letter case of A to Z only, trimming of blanks and control characters,
// decimal text of integers, and single-byte text in the UTF-16 form the wide
// calls want: the program's own texts from Windows-1251, the system's (paths)
// from the ANSI code page.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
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
// Windows-1251 text as UTF-16, ended by a NUL, whatever the system's code page.
WideText WideFrom1251(const std::string& text);

// A text for the wide calls (window texts, message boxes, link names,
// registry texts), put together from pieces of the two kinds of single-byte
// text the program holds. The program's own texts are Windows-1251 bytes in
// the code: a literal turns into this text on its own, a std::string only by
// OwnText, so that no text from the system is read as Windows-1251 unseen.
// What the system gave in its ANSI code page (a path, a folder) comes in by
// SystemText. On a system whose code page is not 1251 the two differ, and only
// so both read right.
class Utf16Text {
public:
    Utf16Text() : text_(1, L'\0') {}
    Utf16Text(const char* ownText);
    explicit Utf16Text(WideText text);

    const wchar_t* c_str() const { return text_.data(); }
    // Characters without the terminating NUL.
    size_t size() const { return text_.size() - 1; }
    bool empty() const { return size() == 0; }
    const WideText& Wide() const { return text_; }

    Utf16Text& operator+=(const Utf16Text& more);
    friend Utf16Text operator+(Utf16Text left, const Utf16Text& right) { return left += right; }
    friend bool operator==(const Utf16Text& a, const Utf16Text& b) { return a.text_ == b.text_; }
    friend bool operator!=(const Utf16Text& a, const Utf16Text& b) { return !(a == b); }

private:
    WideText text_;  // with its terminating NUL
};

// One of the program's own texts (Windows-1251) held in a std::string.
Utf16Text OwnText(const std::string& text);
// A text from the system in its ANSI code page: a path, a folder, a number.
Utf16Text SystemText(const std::string& text);

}  // namespace winlib

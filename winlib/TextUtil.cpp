#include "TextUtil.h"

#include <windows.h>

namespace winlib {

std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string AsciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(begin, end - begin);
}

std::string IntToStr(long long value) { return std::to_string(value); }

bool TryStrToInt(const std::string& text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) return false;  // no digit at all
    // Decimal magnitude up to 2^31 (for the minimum), hexadecimal up to 2^32 - 1.
    const uint64_t limit = base == 10 ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        magnitude = magnitude * base + digit;
        if (magnitude > limit) return false;
    }
    const uint32_t bits = static_cast<uint32_t>(magnitude);
    value = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

static WideText WideFromCodePage(UINT codePage, const std::string& text) {
    const int size = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    WideText out(size > 0 ? size : 1, L'\0');
    MultiByteToWideChar(codePage, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
    return out;
}

WideText WideFromAnsi(const std::string& text) { return WideFromCodePage(CP_ACP, text); }

WideText WideFrom1251(const std::string& text) { return WideFromCodePage(1251, text); }

Utf16Text::Utf16Text(const char* ownText) : text_(WideFrom1251(ownText ? ownText : "")) {}

Utf16Text::Utf16Text(WideText text) : text_(std::move(text)) {
    if (text_.empty() || text_.back() != L'\0') text_.push_back(L'\0');
}

Utf16Text& Utf16Text::operator+=(const Utf16Text& more) {
    text_.pop_back();
    text_.insert(text_.end(), more.text_.begin(), more.text_.end());
    return *this;
}

Utf16Text OwnText(const std::string& text) { return Utf16Text(WideFrom1251(text)); }

Utf16Text SystemText(const std::string& text) { return Utf16Text(WideFromAnsi(text)); }

}  // namespace winlib

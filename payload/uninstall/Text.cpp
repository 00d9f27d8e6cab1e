#include "Text.h"

#include <windows.h>

#include <vector>

namespace uninstall {

std::wstring Wide(const char* text) {
    const int size = MultiByteToWideChar(1251, 0, text, -1, nullptr, 0);
    if (size <= 1) return std::wstring();
    std::vector<wchar_t> out(size);
    MultiByteToWideChar(1251, 0, text, -1, out.data(), size);
    return std::wstring(out.data(), size - 1);
}

std::wstring Wide(const std::string& text) { return Wide(text.c_str()); }

std::wstring Number(unsigned long value) {
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + value % 10));
        value /= 10;
    } while (value > 0);
    return digits;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

bool SameOrInside(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty()) return false;
    if (SameText(path, folder)) return true;
    return path.size() > folder.size() && path[folder.size()] == L'\\' &&
           SameText(path.substr(0, folder.size()), folder);
}

std::wstring WithBackslash(std::wstring path) {
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path;
}

std::wstring WithoutBackslash(std::wstring path) {
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring NameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace uninstall

// Text and path helpers of the uninstaller. Every path it handles is UTF-16,
// so folder names outside the system's code page work; its own texts are
// Windows-1251 bytes, turned into UTF-16 with that code page whatever the
// system's code page is.
#pragma once

#include <string>

namespace uninstall {

// UTF-16 of a Windows-1251 text.
std::wstring Wide(const char* text);
std::wstring Wide(const std::string& text);
// Decimal digits of a number.
std::wstring Number(unsigned long value);

// Equal, ignoring case the way the file system does.
bool SameText(const std::wstring& a, const std::wstring& b);
// `path` is `folder` or lies below it (case ignored; no trailing "\" on either).
bool SameOrInside(const std::wstring& path, const std::wstring& folder);

std::wstring WithBackslash(std::wstring path);
std::wstring WithoutBackslash(std::wstring path);
// The folder part of a path, with its final "\"; empty when it has none.
std::wstring FolderOf(const std::wstring& path);
// The part after the last "\".
std::wstring NameOf(const std::wstring& path);

}  // namespace uninstall

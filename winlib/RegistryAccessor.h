// A registry accessor in the manner of the classic registry class of desktop
// frameworks: one selected root key, at most one open key, typed reads and
// writes that raise RegistryError when the system refuses them. It holds the
// access mask it was created with (all access, plus the 64-bit view flag when
// the caller asks for it) and uses it for every key it opens or deletes.
// It does not enumerate, watch, or load hives.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "OwnedHandle.h"
#include "TextUtil.h"

namespace winlib {

class RegistryError : public std::exception {
public:
    RegistryError(std::string what, LONG code) : what_(std::move(what)), code_(code) {}
    const char* what() const noexcept override { return what_.c_str(); }
    LONG Code() const { return code_; }

private:
    std::string what_;
    LONG code_;
};

class RegistryAccessor {
public:
    explicit RegistryAccessor(REGSAM access = KEY_ALL_ACCESS);

    REGSAM Access() const { return access_; }
    HKEY RootKey() const { return root_; }
    HKEY CurrentKey() const { return key_.Get(); }

    // Selecting another root closes the open key.
    void SetRootKey(HKEY root);

    // Opens `path` below the root key; with canCreate missing keys are made.
    // Closes the key that was open before. False when the key cannot be opened.
    bool OpenKey(const std::string& path, bool canCreate);
    void CloseKey();

    bool ValueExists(const std::string& name) const;
    // Text of a REG_SZ or REG_EXPAND_SZ value; "" when the value is missing.
    // Raises RegistryError for a value of another type or a failed read.
    std::string ReadString(const std::string& name) const;
    // The same value as UTF-16 text, for paths that may hold characters
    // outside the ANSI code page; the same rules ("" is a lone NUL).
    WideText ReadWideString(const std::string& name) const;

    // REG_SZ of a text in the ANSI code page (a path), as the ANSI call writes it.
    void WriteString(const std::string& name, const std::string& value);
    // REG_SZ of UTF-16 text: the program's own texts (a Russian publisher's
    // name) are stored right whatever the system's code page.
    void WriteWideString(const std::string& name, const Utf16Text& value);
    void WriteInteger(const std::string& name, int32_t value);

    // Deletes `path` below the root key together with all its subkeys.
    bool DeleteKey(const std::string& path);

private:
    void Store(const std::string& name, DWORD type, const void* data, DWORD size);

    REGSAM access_;
    HKEY root_ = HKEY_CURRENT_USER;
    RegKey key_;
};

// Closes the accessor's open key when a step ends, also by an exception.
class KeyCloser {
public:
    explicit KeyCloser(RegistryAccessor& registry) : registry_(registry) {}
    ~KeyCloser() { registry_.CloseKey(); }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    RegistryAccessor& registry_;
};

// Opens an existing key into `key`; false, with `key` empty, when the system
// refuses it.
bool OpenRegKey(HKEY root, const std::string& path, REGSAM access, RegKey& key);

// The one place where a value reaches the registry (texts as UTF-16). Kept in
// a file of its own so that a test build can link a version that refuses
// chosen writes.
LONG RegistryStoreValue(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size);

}  // namespace winlib

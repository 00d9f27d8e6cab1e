/*
 * Works on one held key: OpenKey replaces it, and the value methods then use it until CloseKey or
 * SetRootKey drops it. With no key open, reads answer as if the value were missing, while writes
 * throw. Text crosses to the system as UTF-16, so ReadString narrows what ReadWideString returns.
 * All three writers end in Store, which turns a refused write into RegistryError.
 */
#include "RegistryAccessor.h"

#include <algorithm>
#include <vector>

namespace winlib {

RegistryAccessor::RegistryAccessor(REGSAM access) : access_(access) {}

void RegistryAccessor::SetRootKey(HKEY root) {
    CloseKey();
    root_ = root;
}

// Key paths are written with a final "\" where a subkey name is appended to
// them; the system wants them without it.
static std::string KeyPath(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

bool RegistryAccessor::OpenKey(const std::string& keyPath, bool canCreate) {
    CloseKey();
    const std::string path = KeyPath(keyPath);
    if (canCreate) {
        const LONG rc = RegCreateKeyExA(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_, nullptr,
                                        key_.Receive(), nullptr);
        if (rc != ERROR_SUCCESS) key_.Release();  // the call leaves no handle behind on failure
        return rc == ERROR_SUCCESS;
    }
    return OpenRegKey(root_, path, access_, key_);
}

bool OpenRegKey(HKEY root, const std::string& path, REGSAM access, RegKey& key) {
    if (RegOpenKeyExA(root, path.c_str(), 0, access, key.Receive()) == ERROR_SUCCESS) return true;
    key.Release();  // the call leaves no handle behind on failure
    return false;
}

void RegistryAccessor::CloseKey() { key_.Reset(); }

bool RegistryAccessor::ValueExists(const std::string& name) const {
    if (!key_) return false;
    // No data is asked for, so the type does not matter; a failed query also counts as absent.
    return RegQueryValueExA(key_.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

WideText RegistryAccessor::ReadWideString(const std::string& name) const {
    if (!key_) return WideText(1, L'\0');
    const WideText wideName = WideFromAnsi(name);
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExW(key_.Get(), wideName.data(), nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return WideText(1, L'\0');
    if (rc != ERROR_SUCCESS) throw RegistryError("cannot read registry value " + name, rc);
    if (type != REG_SZ && type != REG_EXPAND_SZ) throw RegistryError("registry value is not text: " + name, 0);
    // One element more than the stored size leaves room for a terminator the value may lack: "abc"
    // stored without one is 6 bytes, giving 4 elements, and index 3 becomes the NUL below.
    WideText buffer(size / sizeof(wchar_t) + 1, L'\0');
    rc = RegQueryValueExW(key_.Get(), wideName.data(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (rc != ERROR_SUCCESS) throw RegistryError("cannot read registry value " + name, rc);
    buffer[std::min<size_t>(size / sizeof(wchar_t), buffer.size() - 1)] = L'\0';
    buffer.resize(std::find(buffer.begin(), buffer.end(), L'\0') - buffer.begin() + 1);  // up to the stored terminator
    return buffer;
}

std::string RegistryAccessor::ReadString(const std::string& name) const {
    // The stored text in the ANSI code page, as the system's ANSI call gives it.
    const WideText text = ReadWideString(name);
    // Length -1 makes the count include the NUL, so 1 means empty text and 0 a failed conversion;
    // both return "".
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string out(size, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), -1, &out[0], size, nullptr, nullptr);
    out.resize(size - 1);  // without the terminating NUL
    return out;
}

void RegistryAccessor::Store(const std::string& name, DWORD type, const void* data, DWORD size) {
    if (!key_) throw RegistryError("no open key for value " + name, ERROR_INVALID_HANDLE);
    LONG rc = RegistryStoreValue(key_.Get(), WideFromAnsi(name).data(), type, static_cast<const BYTE*>(data), size);
    if (rc != ERROR_SUCCESS) throw RegistryError("cannot write registry value " + name, rc);
}

void RegistryAccessor::WriteString(const std::string& name, const std::string& value) {
    WriteWideString(name, SystemText(value));
}

void RegistryAccessor::WriteWideString(const std::string& name, const Utf16Text& value) {
    // The size is in bytes and covers the terminator: "ab" gives (2 + 1) * 2 = 6.
    Store(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void RegistryAccessor::WriteInteger(const std::string& name, int32_t value) {
    Store(name, REG_DWORD, &value, sizeof(value));
}

bool RegistryAccessor::DeleteKey(const std::string& keyPath) {
    const std::string path = KeyPath(keyPath);
    // A separate handle, so the key the accessor holds open stays as it is.
    RegKey key;
    if (!OpenRegKey(root_, path, access_, key)) return false;
    // With a null subkey this empties the key but leaves the key itself. Its result is not
    // checked: subkeys that remain make the final delete fail, which returns false.
    RegDeleteTreeA(key.Get(), nullptr);
    key.Reset();
    // Only the view bits pass on, so the delete reaches the same registry view as the open above.
    REGSAM view = access_ & (KEY_WOW64_64KEY | KEY_WOW64_32KEY);
    return RegDeleteKeyExA(root_, path.c_str(), view, 0) == ERROR_SUCCESS;
}

}  // namespace winlib

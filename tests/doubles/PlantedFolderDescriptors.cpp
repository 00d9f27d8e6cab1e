// Test double: folders' security descriptors planted by the test, since Wine
// keeps none. VQ_PLANTED_SDDL holds entries "FOLDER>SDDL" separated by "|"
// (a folder without its final "\", any letter case); a folder that is not
// named reads as the protected descriptor, one named with an empty SDDL as
// unreadable. Only the descriptor is planted: the folder must still exist.
#include "engine/FolderStanding.h"

#include <sddl.h>

#include <string>

namespace vq {

namespace {

std::wstring Planted(const std::wstring& folder, bool& named) {
    named = false;
    const DWORD size = GetEnvironmentVariableW(L"VQ_PLANTED_SDDL", nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring all(size, L'\0');
    all.resize(GetEnvironmentVariableW(L"VQ_PLANTED_SDDL", &all[0], size));
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(L'|', start);
        if (end == std::wstring::npos) end = all.size();
        const std::wstring entry = all.substr(start, end - start);
        const size_t split = entry.find(L'>');
        if (split != std::wstring::npos) {
            const std::wstring path = entry.substr(0, split);
            if (CompareStringOrdinal(path.c_str(), static_cast<int>(path.size()), folder.c_str(),
                                     static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL) {
                named = true;
                return entry.substr(split + 1);
            }
        }
        start = end + 1;
    }
    return std::wstring();
}

}  // namespace

std::vector<BYTE> ReadFolderDescriptor(const std::wstring& folder) {
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
    std::wstring key = folder;
    if (key.size() > 3 && key.back() == L'\\') key.pop_back();
    bool named = false;
    std::wstring sddl = Planted(key, named);
    if (!named) sddl = L"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (sddl.empty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return {};
    }
    const BYTE* bytes = static_cast<const BYTE*>(descriptor);
    std::vector<BYTE> copy(bytes, bytes + GetSecurityDescriptorLength(descriptor));
    LocalFree(descriptor);
    return copy;
}

}  // namespace vq

// The folder's descriptor as the system keeps it.
#include "FolderStanding.h"

#include <aclapi.h>

#include "winlib/SafeDelete.h"

namespace vq {

std::vector<BYTE> ReadFolderDescriptor(const std::wstring& folder) {
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // A drive's root is no link and has no final path of its own to compare.
    const bool root = folder.size() == 3 && folder[1] == L':' && folder[2] == L'\\';
    winlib::FileHandle handle =
        root ? winlib::FileHandle(CreateFileW(folder.c_str(), READ_CONTROL, share, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_BACKUP_SEMANTICS, nullptr))
             : winlib::OpenNoFollow(folder, READ_CONTROL, share);
    if (!handle) return {};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    const BYTE* bytes = static_cast<const BYTE*>(descriptor);
    std::vector<BYTE> copy(bytes, bytes + GetSecurityDescriptorLength(descriptor));
    LocalFree(descriptor);
    return copy;
}

}  // namespace vq

// The look at one entry that the link checks decide by: opened by its own
// name, not followed, its attributes and its owner read through that handle.
// A seam of its own: a test build links a double that answers for a junction
// or an owner, which Wine cannot make.
#include "SetupRim.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstring>

#include "winlib/OwnedHandle.h"
#include "winlib/SafeDelete.h"
#include "winlib/TextUtil.h"

namespace vq {

namespace {

// The system's installer service (NT SERVICE\TrustedInstaller), owner of the system's own folders.
constexpr const wchar_t* kTrustedInstaller = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

EntryOwner OwnerOf(HANDLE handle) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return EntryOwner::Unknown;
    }
    EntryOwner result = EntryOwner::Unknown;
    if (owner && IsValidSid(owner)) {
        result = EntryOwner::Other;
        wchar_t* text = nullptr;
        if (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid)) {
            result = EntryOwner::Administrators;
        } else if (ConvertSidToStringSidW(owner, &text)) {
            if (std::wcscmp(text, kTrustedInstaller) == 0) result = EntryOwner::Administrators;
            LocalFree(text);
        }
    }
    LocalFree(descriptor);
    return result;
}

}  // namespace

EntryLook LookAtEntry(const std::string& path) {
    EntryLook look;
    const std::wstring wide = winlib::SystemText(path).c_str();
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    winlib::FileHandle entry = winlib::OpenNoFollow(wide, FILE_READ_ATTRIBUTES | READ_CONTROL, kShare, &look.attributes);
    if (!entry) entry = winlib::OpenNoFollow(wide, FILE_READ_ATTRIBUTES, kShare, &look.attributes);
    look.opened = entry.Valid();
    if (look.opened) {
        look.owner = OwnerOf(entry.Get());
        return look;
    }
    // Not the entry itself (the system resolved a link on the way, as Wine
    // does for every link): the owner of what the name leads to, opened
    // without following a link at the end, for the owner alone.
    const winlib::FileHandle reached(CreateFileW(wide.c_str(), READ_CONTROL, kShare, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (reached) look.owner = OwnerOf(reached.Get());
    return look;
}

}  // namespace vq

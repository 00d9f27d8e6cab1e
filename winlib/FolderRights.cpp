#include "winlib/FolderRights.h"

#include <algorithm>
#include <iterator>

namespace winlib {

namespace {

// The service identities (NT SERVICE\..., TrustedInstaller among them) and
// the local system; the Administrators group.
bool IsTrusted(PSID sid) {
    if (!sid || !IsValidSid(sid)) return false;
    if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid)) return true;
    const SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    const PSID_IDENTIFIER_AUTHORITY authority = GetSidIdentifierAuthority(sid);
    return std::equal(nt.Value, nt.Value + 6, authority->Value) && *GetSidSubAuthorityCount(sid) >= 1 &&
           *GetSidSubAuthority(sid, 0) == SECURITY_SERVICE_ID_BASE_RID;
}

// Placeholders replaced by the maker's names in what is made inside.
bool IsCreatorPlaceholder(PSID sid) {
    return IsWellKnownSid(sid, WinCreatorOwnerSid) || IsWellKnownSid(sid, WinCreatorGroupSid);
}

ACCESS_MASK MappedForFiles(ACCESS_MASK mask) {
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    if (mask & MAXIMUM_ALLOWED) mask |= GENERIC_ALL;
    MapGenericMask(&mask, &mapping);
    return mask;
}

// What renames, deletes or re-permissions the folder or an entry in it.
constexpr ACCESS_MASK kChangesTheWay = DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER;
// What puts a new entry beside the product's files (or, passed to a file
// made inside, writes it).
constexpr ACCESS_MASK kAddsEntries = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;

ACCESS_MASK DangerousRights(FolderPlace place) {
    switch (place) {
        case FolderPlace::InstallFolder:
            return kChangesTheWay | kAddsEntries;
        case FolderPlace::DriveRoot:
            return kChangesTheWay & ~DELETE;
        case FolderPlace::Above:
        default:
            return kChangesTheWay;
    }
}

// The name an entry is for: allowed and denied entries, plain or with a
// condition, and the object forms.
PSID EntrySid(ACE_HEADER* header) {
    switch (header->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_DENIED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_ACE_TYPE:
            return &reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->SidStart;
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_DENIED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE: {
            auto* entry = reinterpret_cast<ACCESS_ALLOWED_OBJECT_ACE*>(header);
            BYTE* sid = reinterpret_cast<BYTE*>(&entry->ObjectType);
            if (entry->Flags & ACE_OBJECT_TYPE_PRESENT) sid += sizeof(GUID);
            if (entry->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) sid += sizeof(GUID);
            return sid;
        }
        default:
            return nullptr;
    }
}

bool Allows(BYTE type) {
    return type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE ||
           type == ACCESS_ALLOWED_OBJECT_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE;
}

// Only a plain deny surely applies (a conditional one may not).
bool SurelyDenies(BYTE type) { return type == ACCESS_DENIED_ACE_TYPE || type == ACCESS_DENIED_OBJECT_ACE_TYPE; }

}  // namespace

bool OthersCanChange(PSECURITY_DESCRIPTOR descriptor, FolderPlace place) {
    if (!descriptor || !IsValidSecurityDescriptor(descriptor)) return true;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !IsTrusted(owner)) return true;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return true;
    if (!present || !dacl) return true;  // no list: everyone may do everything

    const ACCESS_MASK dangerous = DangerousRights(place);
    // Rights that earlier plain deny entries took back, on the folder itself
    // and on what is made inside, from one name (Everyone: from all).
    struct Denial {
        PSID sid;
        ACCESS_MASK here;
        ACCESS_MASK inside;
    };
    Denial denials[64];
    size_t denialCount = 0;

    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, index, reinterpret_cast<void**>(&header))) return true;
        const PSID sid = EntrySid(header);
        if (!sid || !IsValidSid(sid)) continue;
        const ACCESS_MASK mask = MappedForFiles(reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->Mask);
        const bool here = (header->AceFlags & INHERIT_ONLY_ACE) == 0;
        const bool inside = (header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) != 0;
        if (SurelyDenies(header->AceType)) {
            if (denialCount < std::size(denials)) {
                denials[denialCount++] = {sid, here ? mask : 0, inside ? mask : 0};
            }
            continue;
        }
        if (!Allows(header->AceType) || IsTrusted(sid) || IsCreatorPlaceholder(sid)) continue;
        ACCESS_MASK deniedHere = 0;
        ACCESS_MASK deniedInside = 0;
        for (size_t d = 0; d < denialCount; ++d) {
            if (IsWellKnownSid(denials[d].sid, WinWorldSid) || EqualSid(denials[d].sid, sid)) {
                deniedHere |= denials[d].here;
                deniedInside |= denials[d].inside;
            }
        }
        if (here && (mask & dangerous & ~deniedHere)) return true;
        // In the install folder, what passes to the files made inside counts
        // as well: there a write (the same bits as adding an entry) or a
        // delete replaces a program.
        if (place == FolderPlace::InstallFolder && inside && (mask & dangerous & ~deniedInside)) return true;
    }
    return false;
}

}  // namespace winlib

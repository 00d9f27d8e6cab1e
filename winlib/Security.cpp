#include "winlib/Security.h"

namespace winlib {

namespace {

std::vector<BYTE> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return std::vector<BYTE>();
    sid.resize(size);
    return sid;
}

std::vector<BYTE> CopiedSid(PSID sid) {
    if (!sid || !IsValidSid(sid)) return std::vector<BYTE>();
    std::vector<BYTE> copy(GetLengthSid(sid));
    if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return std::vector<BYTE>();
    return copy;
}

constexpr DWORD kInherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
constexpr DWORD kReadAndExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;

}  // namespace

ProtectedDescriptor::ProtectedDescriptor(PSID reader)
    : administrators_(WellKnownSid(WinBuiltinAdministratorsSid)),
      system_(WellKnownSid(WinLocalSystemSid)),
      readers_(reader ? CopiedSid(reader) : WellKnownSid(WinBuiltinUsersSid)) {
    if (administrators_.empty() || system_.empty() || readers_.empty()) return;
    DWORD aclSize = sizeof(ACL);
    for (const std::vector<BYTE>* sid : {&administrators_, &system_, &readers_}) {
        aclSize += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + static_cast<DWORD>(sid->size());
    }
    acl_.resize(aclSize);
    PACL acl = reinterpret_cast<PACL>(acl_.data());
    valid_ = InitializeAcl(acl, aclSize, ACL_REVISION) &&
             AddAccessAllowedAceEx(acl, ACL_REVISION, kInherited, FILE_ALL_ACCESS, administrators_.data()) &&
             AddAccessAllowedAceEx(acl, ACL_REVISION, kInherited, FILE_ALL_ACCESS, system_.data()) &&
             AddAccessAllowedAceEx(acl, ACL_REVISION, kInherited, kReadAndExecute, readers_.data()) &&
             InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
             SetSecurityDescriptorOwner(&descriptor_, administrators_.data(), FALSE) &&
             SetSecurityDescriptorGroup(&descriptor_, administrators_.data(), FALSE) &&
             SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
             SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = valid_ ? &descriptor_ : nullptr;
    attributes_.bInheritHandle = FALSE;
}

}  // namespace winlib

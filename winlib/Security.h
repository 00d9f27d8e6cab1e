// The security descriptor of a folder that an elevated program makes where
// others could otherwise reach it: owned by the Administrators group, full
// control for Administrators and SYSTEM, read and execute (no write, no
// delete) for the readers, and protected, so that nothing is inherited from
// the parent. Files and folders made inside inherit the same entries. This is
// the standing of a folder below Program Files. Nothing here reads or changes
// the descriptor of an existing file.
#pragma once

#include <windows.h>

#include <vector>

namespace winlib {

class ProtectedDescriptor {
public:
    // `reader`: the one user who may read and execute; nullptr for the Users group.
    explicit ProtectedDescriptor(PSID reader = nullptr);
    ProtectedDescriptor(const ProtectedDescriptor&) = delete;
    ProtectedDescriptor& operator=(const ProtectedDescriptor&) = delete;

    // False when the system could not build it; then nothing is to be made with it.
    bool Valid() const { return valid_; }
    PSECURITY_DESCRIPTOR Get() { return &descriptor_; }
    // For CreateDirectory and CreateFile; not inheritable as a handle.
    SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

private:
    std::vector<BYTE> administrators_;
    std::vector<BYTE> system_;
    std::vector<BYTE> readers_;
    std::vector<BYTE> acl_;
    SECURITY_DESCRIPTOR descriptor_ = {};
    SECURITY_ATTRIBUTES attributes_ = {};
    bool valid_ = false;
};

}  // namespace winlib

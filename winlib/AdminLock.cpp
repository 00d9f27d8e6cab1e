#include "winlib/AdminLock.h"

#include <sddl.h>
#include <aclapi.h>

namespace winlib {

namespace {

// Administrators and SYSTEM only, owned by Administrators; without the owner
// where the token may not name that group as one.
constexpr const wchar_t* kAdminsOnly = L"O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)";
constexpr const wchar_t* kAdminsOnlyNoOwner = L"D:P(A;;GA;;;BA)(A;;GA;;;SY)";

std::wstring WideAscii(const char* text) {
    std::wstring wide;
    for (; text && *text; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return wide;
}

// A security descriptor made from SDDL, freed with the object.
class Descriptor {
public:
    explicit Descriptor(const wchar_t* sddl) {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_, nullptr);
        attributes_ = {sizeof(attributes_), descriptor_, FALSE};
    }
    ~Descriptor() {
        if (descriptor_) LocalFree(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    bool Valid() const { return descriptor_ != nullptr; }
    SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_ = {};
};

// The system's private-namespace calls, looked up at run time: the import
// library of the build may lack them, and a system may lack them.
struct NamespaceCalls {
    using CreateBoundary = HANDLE(WINAPI*)(LPCWSTR, ULONG);
    using AddSid = BOOL(WINAPI*)(HANDLE*, PSID);
    using DeleteBoundary = VOID(WINAPI*)(HANDLE);
    using CreateNamespace = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
    using OpenNamespace = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
    CreateBoundary createBoundary = nullptr;
    AddSid addSid = nullptr;
    DeleteBoundary deleteBoundary = nullptr;
    CreateNamespace createNamespace = nullptr;
    OpenNamespace openNamespace = nullptr;

    NamespaceCalls() {
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        if (!kernel) return;
        auto find = [kernel](const char* name) { return reinterpret_cast<void*>(GetProcAddress(kernel, name)); };
        createBoundary = reinterpret_cast<CreateBoundary>(find("CreateBoundaryDescriptorW"));
        addSid = reinterpret_cast<AddSid>(find("AddSIDToBoundaryDescriptor"));
        deleteBoundary = reinterpret_cast<DeleteBoundary>(find("DeleteBoundaryDescriptor"));
        createNamespace = reinterpret_cast<CreateNamespace>(find("CreatePrivateNamespaceW"));
        openNamespace = reinterpret_cast<OpenNamespace>(find("OpenPrivateNamespaceW"));
    }
    bool Complete() const { return createBoundary && addSid && deleteBoundary && createNamespace && openNamespace; }
};

enum class Place { Private, Fallback, Refused };

// The namespace of this process's locks, made or opened once and held until
// the process ends (a private namespace lives while a handle to it is open).
Place NamespaceFor(const LockPlace& place) {
    static bool decided = false;
    static Place result = Place::Fallback;
    if (decided) return result;
    decided = true;
    const NamespaceCalls calls;
    if (!calls.Complete()) return result = Place::Fallback;
    HANDLE boundary = calls.createBoundary(WideAscii(place.boundary).c_str(), 0);
    if (!boundary) return result = Place::Fallback;  // the call exists but does nothing (a stub)
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(administrators);
    result = Place::Refused;
    if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
        calls.addSid(&boundary, administrators)) {
        Descriptor descriptor(kAdminsOnly);
        const std::wstring alias = WideAscii(place.alias);
        // Another run may close its namespace between our create and our open: a few tries.
        for (int attempt = 0; attempt < 3 && result == Place::Refused; ++attempt) {
            HANDLE made = descriptor.Valid()
                              ? calls.createNamespace(descriptor.Attributes(), boundary, alias.c_str())
                              : nullptr;
            if (!made && GetLastError() == ERROR_ALREADY_EXISTS) made = calls.openNamespace(boundary, alias.c_str());
            if (made) result = Place::Private;  // the handle is kept open on purpose
        }
    }
    calls.deleteBoundary(boundary);
    return result;
}

// Opens or creates the mutex with the administrators-only descriptor.
HANDLE CreateLockMutex(const std::wstring& name, bool& existed) {
    HANDLE mutex = nullptr;
    {
        Descriptor owned(kAdminsOnly);
        if (owned.Valid()) mutex = CreateMutexW(owned.Attributes(), FALSE, name.c_str());
    }
    if (!mutex && GetLastError() == ERROR_INVALID_OWNER) {
        Descriptor plain(kAdminsOnlyNoOwner);
        if (plain.Valid()) mutex = CreateMutexW(plain.Attributes(), FALSE, name.c_str());
    }
    existed = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
    return mutex;
}

bool MutexOwnedByAdministrators(HANDLE mutex) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(mutex, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const bool administrators = OwnedByAdministrators(descriptor);
    LocalFree(descriptor);
    return administrators;
}

}  // namespace

std::wstring AdminLockName(const LockPlace& place, const char* name, bool privateNamespace) {
    return privateNamespace ? WideAscii(place.alias) + L"\\" + WideAscii(name)
                            : WideAscii(place.fallbackPrefix) + WideAscii(name);
}

bool AdminLocksArePrivate(const LockPlace& place) { return NamespaceFor(place) == Place::Private; }

bool OwnedByAdministrators(PSECURITY_DESCRIPTOR descriptor) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!descriptor || !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner) return false;
    return IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid);
}

LockTake TakeAdminLock(const LockPlace& place, const char* name, Handle& mutex) {
    mutex.Reset();
    const Place where = NamespaceFor(place);
    if (where == Place::Refused) return LockTake::Blocked;
    bool existed = false;
    mutex.Reset(CreateLockMutex(AdminLockName(place, name, where == Place::Private), existed));
    // Not opened: a descriptor that shuts us out, or an object of another kind.
    if (!mutex) return LockTake::Blocked;
    if (existed && !MutexOwnedByAdministrators(mutex.Get())) {
        mutex.Reset();
        return LockTake::Blocked;
    }
    const DWORD wait = WaitForSingleObject(mutex.Get(), 0);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) return LockTake::Taken;
    mutex.Reset();
    return wait == WAIT_TIMEOUT ? LockTake::Busy : LockTake::Blocked;
}

}  // namespace winlib

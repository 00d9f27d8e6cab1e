// The protected security descriptor, read back as SDDL: Wine enforces no
// access lists, so what a folder made with it allows is shown by its text.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

#include "winlib/Security.h"

namespace {

std::wstring Sddl(PSECURITY_DESCRIPTOR descriptor) {
    wchar_t* text = nullptr;
    const SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, parts, &text, nullptr)) {
        return L"<no text>";
    }
    std::wstring result = text;
    LocalFree(text);
    return result;
}

// Owner and group Administrators; a protected list (no entry from the
// parent) that every file and folder inside inherits: Administrators and
// SYSTEM full control, the readers read and execute (0x1200a9), nobody else
// anything.
TEST(ProtectedDescriptor, ReadsBackAsAdministratorsOwnedAndProtected) {
    PSID user = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-21-1004336348-1177238915-682003330-1001", &user));
    const struct {
        PSID reader;
        const wchar_t* expected;
    } cases[] = {
        {nullptr, L"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"},
        {user, L"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)"
               L"(A;OICI;0x1200a9;;;S-1-5-21-1004336348-1177238915-682003330-1001)"},
    };
    for (const auto& c : cases) {
        winlib::ProtectedDescriptor descriptor(c.reader);
        ASSERT_TRUE(descriptor.Valid());
        EXPECT_TRUE(IsValidSecurityDescriptor(descriptor.Get()));
        EXPECT_EQ(Sddl(descriptor.Get()), c.expected);
        EXPECT_EQ(descriptor.Attributes()->lpSecurityDescriptor, descriptor.Get());
        EXPECT_FALSE(descriptor.Attributes()->bInheritHandle);
    }
    LocalFree(user);
}

}  // namespace

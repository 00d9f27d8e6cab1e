// Which folders others can change, decided from their security descriptors
// as SDDL: Wine enforces no access lists, so the deciding routine is what
// shows the rule.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

#include "winlib/FolderRights.h"

namespace {

using winlib::FolderPlace;

// TrustedInstaller, the owner of Program Files.
#define TI L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
#define USER L"S-1-5-21-1004336348-1177238915-682003330-1001"

struct Case {
    const char* what;
    const wchar_t* sddl;
    bool installFolder;  // as the folder that holds the product's files
    bool above;          // as a folder on the way to it
    bool driveRoot;      // as a drive's root
};

const Case kCases[] = {
    {"the protected descriptor", L"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", false, false,
     false},
    {"Program Files as Windows sets it up",
     L"O:" TI L"G:" TI L"D:PAI(A;;FA;;;" TI L")(A;CIIO;GA;;;" TI L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)"
     L"(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)"
     L"(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)(A;;0x1200a9;;;S-1-15-2-2)(A;OICIIO;GXGR;;;S-1-15-2-2)",
     false, false, false},
    // Authenticated Users may modify (delete among it) what an administrator
    // makes below the root of a second drive.
    {"a folder below the root of a second drive",
     L"O:BAG:SYD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIIOID;SDGXGWGR;;;AU)(A;ID;0x1301bf;;;AU)"
     L"(A;OICIID;0x1200a9;;;BU)",
     true, true, false},
    {"the root of a second drive",
     L"O:SYG:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;SDGXGWGR;;;AU)(A;;0x1301bf;;;AU)(A;OICI;0x1200a9;;;BU)",
     true, true, false},
    {"the system drive's root",
     L"O:" TI L"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)",
     true, false, false},
    {"a user as owner", L"O:" USER L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", true, true, true},
    {"a folder as Wine shows every one: its user owns it",
     L"O:S-1-5-21-0-0-0-1000D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)(A;OICI;0x1200a9;;;WD)", true, true,
     true},
    {"SYSTEM as owner", L"O:SYD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", false, false, false},
    {"a service as owner, full control for it",
     L"O:S-1-5-80-123-456D:P(A;;FA;;;S-1-5-80-123-456)(A;OICI;FA;;;BA)", false, false, false},
    {"full control for one user", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;" USER L")", true, true, true},
    {"generic all for Everyone", L"O:BAD:P(A;;GA;;;WD)", true, true, true},
    {"delete for Users", L"O:BAD:P(A;;SD;;;BU)", true, true, false},
    {"delete-child for Users", L"O:BAD:P(A;;DT;;;BU)", true, true, true},
    {"write-DAC for the interactive users", L"O:BAD:P(A;;WD;;;IU)", true, true, true},
    {"write-owner for Authenticated Users", L"O:BAD:P(A;;WO;;;AU)", true, true, true},
    // Generic write maps to adding files and folders, not to deleting.
    {"generic write for Users", L"O:BAD:P(A;OICI;FA;;;BA)(A;;GW;;;BU)", true, false, false},
    {"add-file for Users", L"O:BAD:P(A;;0x2;;;BU)", true, false, false},
    {"add-folder for Users", L"O:BAD:P(A;;0x4;;;BU)", true, false, false},
    {"read and execute for everyone", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;WD)", false, false, false},
    // In SDDL for files DT is delete-child (0x40), DC adding a file (0x2), LC
// adding a folder (0x4).
// The system reads the list in order: an earlier deny takes rights back,
    // for the same name or for Everyone; a later one, or one for another name, does not.
    {"a deny for Everyone before full control",
     L"O:BAD:P(D;;SDDTWDWO;;;WD)(A;;FA;;;AU)", true, false, false},
    {"a deny for the same name before full control",
     L"O:BAD:P(D;;SDDTWDWODCLC;;;AU)(A;;FA;;;AU)", false, false, false},
    {"a deny after full control", L"O:BAD:P(A;;FA;;;AU)(D;;SDDTWDWO;;;WD)", true, true, true},
    {"a deny for another name", L"O:BAD:P(D;;SDDTWDWO;;;BU)(A;;SDDTWDWO;;;AU)", true, true, true},
    // An entry the folder only passes on: to the product's files in the
    // install folder (so it counts there), to the next folder on the way,
    // which is looked at itself, elsewhere.
    {"full control passed on to what is made inside",
     L"O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;FA;;;AU)", true, false, false},
    {"write passed on to the files inside only", L"O:BAD:P(A;OICI;FA;;;BA)(A;OIIO;FW;;;BU)", true, false, false},
    {"full control for CREATOR OWNER, passed on", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;GA;;;CO)", false, false, false},
    {"full control for CREATOR OWNER on the folder itself", L"O:BAD:P(A;OICI;FA;;;BA)(A;;FA;;;CO)", false, false,
     false},
};

TEST(FolderRights, WhoMayChangeTheWay) {
    for (const Case& c : kCases) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &descriptor, nullptr))
            << c.what;
        EXPECT_EQ(winlib::OthersCanChange(descriptor, FolderPlace::InstallFolder), c.installFolder) << c.what;
        EXPECT_EQ(winlib::OthersCanChange(descriptor, FolderPlace::Above), c.above) << c.what;
        EXPECT_EQ(winlib::OthersCanChange(descriptor, FolderPlace::DriveRoot), c.driveRoot) << c.what;
        LocalFree(descriptor);
    }
}

// No access list lets everyone do everything; an empty one lets nobody but
// the owner in. (Built by hand: this Wine reads the SDDL "NO_ACCESS_CONTROL"
// as an empty list.)
TEST(FolderRights, NoListAnEmptyListAndAnUnreadableDescriptor) {
    PSID administrators = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(L"BA", &administrators));
    ACL empty;
    ASSERT_TRUE(InitializeAcl(&empty, sizeof(empty), ACL_REVISION));
    const struct {
        const char* what;
        bool present;
        PACL dacl;
        bool open;
    } cases[] = {
        {"no access list", false, nullptr, true},
        {"a null access list", true, nullptr, true},
        {"an empty access list", true, &empty, false},
    };
    for (const auto& c : cases) {
        SECURITY_DESCRIPTOR descriptor;
        ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
        ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, administrators, FALSE));
        ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, c.present, c.dacl, FALSE));
        for (FolderPlace place : {FolderPlace::InstallFolder, FolderPlace::Above, FolderPlace::DriveRoot}) {
            EXPECT_EQ(winlib::OthersCanChange(&descriptor, place), c.open) << c.what;
        }
    }
    LocalFree(administrators);
    EXPECT_TRUE(winlib::OthersCanChange(nullptr, FolderPlace::Above));
    BYTE garbage[64] = {};
    EXPECT_TRUE(winlib::OthersCanChange(garbage, FolderPlace::InstallFolder));
}

}  // namespace

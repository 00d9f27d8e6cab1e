// Test double: makes each folder level as the product does and records the
// path with the security descriptor it was made with, as SDDL (empty when
// none was passed). This Wine keeps no descriptor given to CreateDirectory,
// so what was passed is read here, where it is passed.
#include <windows.h>
#include <sddl.h>

#include <string>
#include <utility>
#include <vector>

#include "winlib/Folders.h"

namespace testdoubles {

std::vector<std::pair<std::string, std::string>>& FoldersCreated() {
    static std::vector<std::pair<std::string, std::string>> made;
    return made;
}

}  // namespace testdoubles

namespace winlib {

bool CreateFolderLevel(const std::string& path, SECURITY_ATTRIBUTES* security) {
    std::string sddl;
    if (security && security->lpSecurityDescriptor) {
        char* text = nullptr;
        if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
                security->lpSecurityDescriptor, SDDL_REVISION_1,
                OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr)) {
            sddl = text;
            LocalFree(text);
        } else {
            sddl = "<unreadable>";
        }
    }
    const bool made = CreateDirectoryA(path.c_str(), security) != FALSE;
    if (made) testdoubles::FoldersCreated().emplace_back(path, sddl);
    return made;
}

}  // namespace winlib

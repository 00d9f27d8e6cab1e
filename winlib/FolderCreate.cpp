#include "winlib/Folders.h"

namespace winlib {

bool CreateFolderLevel(const std::string& path, SECURITY_ATTRIBUTES* security) {
    return CreateDirectoryA(path.c_str(), security) != FALSE;
}

}  // namespace winlib

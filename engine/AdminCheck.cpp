#include <windows.h>
#include <shlobj.h>

#include "SetupRim.h"

namespace vq {

bool UserIsAdministrator() { return IsUserAnAdmin() != FALSE; }

}  // namespace vq

// Test double: the user is no administrator (Wine always reports one).
#include "engine/SetupRim.h"

namespace vq {

bool UserIsAdministrator() { return false; }

}  // namespace vq

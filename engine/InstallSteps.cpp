#include "SetupRim.h"

namespace vq {

void AtInstallStep(const char*, const std::string&) {}

}  // namespace vq

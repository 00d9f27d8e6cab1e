// Every trace of an installation that a safety test made into `target`: the
// uninstall entry, the target folder, the Start-menu folder, a running copy
// of the installed program.
#pragma once

#include <string>

namespace e2e {

void RemoveTestInstallation(const std::string& target);

}  // namespace e2e

// Mitigations that a process switches on for itself at start.
#pragma once

namespace winlib {

// Redirection trust: the process follows no file-system junction that a
// non-administrator made. Looked up at run time; where the system lacks it,
// nothing happens and false is returned.
bool EnforceRedirectionTrust();

}  // namespace winlib

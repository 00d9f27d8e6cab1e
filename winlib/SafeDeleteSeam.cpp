// The moment a tree deletion holds a folder, as a function of its own: a test
// program links its own definition in place of this one.
#include "winlib/SafeDelete.h"

namespace winlib {

void AtFolderHeld(const std::wstring&) {}

}  // namespace winlib

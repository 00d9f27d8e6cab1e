// Which programs hold a file open, as the system's Restart Manager tells
// (rstrtmgr.dll, loaded from the system folder by its full path when it is
// first needed; a system without it tells nothing). Only names for a message:
// nothing here ends or restarts a program.
#pragma once

#include <string>
#include <vector>

namespace uninstall {

// The names of the programs that hold `path` open, each once; empty when the
// system cannot tell (no Restart Manager, or one that answers nothing, as
// under Wine).
std::vector<std::wstring> ProgramsHolding(const std::wstring& path);

}  // namespace uninstall

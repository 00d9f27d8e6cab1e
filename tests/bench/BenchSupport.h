// Helpers shared by the benchmark programs: a clock, a plain read of a file as
// the baseline, and the integrity stamp of a built installer.
#pragma once

#include <string>

namespace bench {

// Milliseconds of a steady clock.
double NowMs();
// Reads the whole file in 1 MiB pieces through the system cache, touching one
// byte per page so that the read cannot be skipped; returns their sum.
unsigned long long PlainRead(const std::string& path);
// The stamp record of a built installer, found by its magic: its file offset
// and its stored value.
bool FindStamp(const std::string& path, unsigned& offset, unsigned& covered, unsigned& digest);

}  // namespace bench

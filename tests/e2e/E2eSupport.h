// Shared helpers of the end-to-end tests: where the built programs are, the
// paths as Windows sees them, and reading what an installation left behind.
#pragma once

#include <string>

namespace e2e {

// A path of the build machine (/work/...) as Wine's Windows programs see it.
std::string WindowsPath(const std::string& unixPath);
// The value of an environment variable that CTest set for the test.
std::string Env(const char* name);

}  // namespace e2e

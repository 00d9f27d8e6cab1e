// The product definition, the start-up sequence before the wizard and the
// completion after it.
#pragma once

#include <string>

namespace vq {

enum class PackageCheck { Intact, Unreadable, Distorted };

// Checks the file at `path` against a stored stamp value. `stampOffset` is the
// file offset of the stamp record; coveredLength and digest its stored value.
PackageCheck VerifyPackageFile(const std::string& path, unsigned stampOffset, unsigned coveredLength,
                               unsigned digest);

// True when the installer's own file is intact; otherwise shows why and is False.
bool CheckPackageIntegrity();

}  // namespace vq

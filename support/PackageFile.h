// The installer's own file, read to check it against the stamp the build
// wrote into it: opened by its full Unicode path (any folder name, any
// length), its head read for the PE layout, and its covered bytes fed to the
// digest through buffers of bounded size; with more than one processor the
// later half is digested on a second thread and joined to the first. Every
// read goes through ReadPackageBytes, so a read that fails (a removed medium,
// a dropped network share) ends as an unreadable file, never as a fault.
// What the digest covers is PackageDigest's rule; which message a result
// shows is the start-up's business.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winlib/TextUtil.h"

namespace vq {

enum class PackageCheck { Intact, Unreadable, Distorted };

// Checks the file at `path` against a stored stamp value. `stampOffset` is the
// file offset of the stamp record; coveredLength and digest its stored value.
PackageCheck VerifyPackageFile(const wchar_t* path, unsigned stampOffset, unsigned coveredLength,
                               unsigned digest);

// The full path of this program's file, in the form that CreateFileW opens
// whatever its length ("\\?\" in front of one longer than MAX_PATH); empty
// when the system does not tell it.
winlib::WideText OwnFilePath();

// File offset of an address inside this module's image, by its section table.
bool ImageFileOffset(const volatile void* address, unsigned& fileOffset);

// Reads up to `size` bytes at `offset` of the file (moving the handle's file
// pointer); False when the system reports a failed read, True with `read`
// short of `size` only at the end of the file. The one place where the check
// reads the file's bytes: a link-time seam, so that a test build can fail a
// read.
bool ReadPackageBytes(HANDLE file, uint64_t offset, uint8_t* buffer, DWORD size, DWORD& read);

}  // namespace vq

// Whether a folder's security descriptor lets someone who is no administrator
// change the way to what an administrator later runs from it: rename or
// delete the folder, replace what it holds, or give itself those rights. It
// reads the descriptor only; nothing here opens a file. Trusted are the
// Administrators group, SYSTEM and the system's service identities (such as
// TrustedInstaller); everyone else, a user of the administrators' group by
// name included (an unelevated program of that user acts with the same
// name), counts as another.
#pragma once

#include <windows.h>

namespace winlib {

// Where the folder stands on the way to the product's files.
enum class FolderPlace {
    InstallFolder,  // holds the product's files: adding a file or a folder there counts too
    Above,          // a folder on the way: what renames or replaces it or the way below it
    DriveRoot,      // a drive's root, which cannot itself be renamed
};

// True when, by `descriptor`, someone other than the trusted may rename,
// replace or re-permission the folder or (for the install folder) what it
// holds: an owner who is not trusted; no access list at all; an entry that
// allows another delete, delete-child, write-DAC or write-owner (generic
// rights mapped as for files), and in the install folder also adding a file
// or a folder, or an inheritable entry that would give such rights over the
// files made inside. An earlier deny entry for the same name or for Everyone
// takes those rights back; a later one does not (the system reads the list
// in order). Entries that only pass to what is made inside (inherit-only)
// count in the install folder only, and those for CREATOR OWNER or CREATOR
// GROUP, which stand for whoever makes the entry inside (here the installer),
// never. An unreadable descriptor counts as open.
bool OthersCanChange(PSECURITY_DESCRIPTOR descriptor, FolderPlace place);

}  // namespace winlib

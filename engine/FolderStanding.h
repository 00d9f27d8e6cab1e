// The standing of the install folder and of every folder above it: whether
// someone who is no administrator can change the way to the programs an
// administrator later runs from there (the uninstaller above all), and what
// the run does about it. The wizard asks before it goes on into a folder
// others can change; the run gives an install folder outside Program Files
// that holds only the product's files the protected descriptor, and removes
// every "*.exe.local" entry in it before the programs are written.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vq {

// The folder's security descriptor (owner and access list, self-relative),
// read through a handle that names that very folder and follows no link;
// empty when it cannot be read. A link-time seam: Wine keeps no descriptor,
// so a test build plants its own.
std::vector<BYTE> ReadFolderDescriptor(const std::wstring& folder);

// Whether `folder` holds nothing but entries of the product: its files (and
// the "~" copies of a cut-off run) as files, its language folder as a
// folder, none of them a link. True for an empty folder.
bool HoldsOnlyProductEntries(const std::string& folder);

// The first folder, from the install folder up to its drive's root, that
// others can change (winlib/FolderRights.h); empty when there is none.
// Folders that do not exist yet are made by the installer and are not
// looked at; nor is the install folder's own descriptor where the run gives
// it the protected one (outside Program Files, only the product's entries).
std::string OpenFolderOnTheWay(const std::string& installDir);

// When a folder on the way is open to others: says so in a Yes/No question
// and is true when the user goes on knowingly (Yes). True when none is open.
bool ConfirmFolderStanding(const std::string& installDir);

// The question itself, about the open folder `open` on the way to
// `installDir`; a Yes is remembered, and covers every folder below `open`.
bool AskAbout(const std::string& open, const std::string& installDir);

// In the run, once the install folder exists and is held: the protected
// descriptor for it where OpenFolderOnTheWay takes it to come (outside
// Program Files, only the product's entries); otherwise a folder on the way
// that is open now, and lies neither at nor below the one the user went on
// into, is asked about again (false after No: nothing is to be written).
// Then every "*.exe.local" file or folder in it is removed through the
// deletion that follows no link.
bool PrepareInstallFolder(const std::string& installDir);

}  // namespace vq

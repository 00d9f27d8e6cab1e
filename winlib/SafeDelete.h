// Deleting on ground that another process may write, without ever going
// through a link. Each entry is opened by its own name, not followed
// (FILE_FLAG_OPEN_REPARSE_POINT), and acted on only through that handle once
// the handle is shown to be the entry that was meant: its final path must be
// the path asked for, so a link anywhere on the way, or an entry swapped for
// one between the look and the act, is never acted through. A link found is
// removed as the link itself where the system can do that; where it cannot
// (Wine resolves every link), it stays. What a link points at is never
// touched. A folder being emptied is held open without delete sharing, so it
// cannot be renamed or swapped while its children go.
//
// What happened is returned as values, so that a caller says only what is
// true. Read-only entries stay unless the caller asks for them to go too, or
// for a file taken and deleted through its handle; then the attribute is
// cleared through the handle already held, so it is never cleared on anything
// but the entry meant. Paths are full wide paths; a final "\" is allowed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "winlib/OwnedHandle.h"

namespace winlib {

enum class DeleteOutcome {
    Removed,        // the entry is gone (or goes when the last other handle closes)
    RemovedLink,    // a link was removed as a link; its target is untouched
    Missing,        // nothing of that name was there
    KeptLink,       // a link, or reached through one, that could not be removed as a link
    KeptOtherKind,  // a folder where a file was meant, or a file where a folder was
    KeptInUse,      // another program holds it without delete sharing
    KeptReadOnly,   // a read-only file
    KeptRefused,    // the system refused access
    KeptNotEmpty,   // a folder that still holds entries
    KeptFailed,     // any other failure
};

// True for Removed, RemovedLink and Missing: nothing of that name is left.
bool IsGone(DeleteOutcome outcome);

// Deletes one file. A link of that name is removed as a link.
DeleteOutcome DeleteFileNoFollow(const std::wstring& path);
// Deletes one folder when it is empty. A link of that name is removed as a link.
DeleteOutcome DeleteEmptyFolderNoFollow(const std::wstring& path);

// Takes one file before it is deleted: opened by its own name, not followed,
// and without sharing, so that while the handle is held nobody can start it,
// open it, rename it or put another file in its place. A read-only file is
// taken too. On failure the handle is empty and `failure` says why (Missing,
// KeptInUse, KeptLink, KeptOtherKind, KeptRefused, KeptFailed).
FileHandle HoldFileNoFollow(const std::wstring& path, DeleteOutcome& failure);
// Deletes the file held by HoldFileNoFollow through that handle, which is
// closed either way; a read-only file has that attribute cleared through the
// handle first (KeptReadOnly when the system refuses that).
DeleteOutcome DeleteHeldFile(FileHandle& held);
// The same without closing the handle: the file goes when its last handle
// closes. For a caller that tries again while the system still holds the
// file (the image of a program that has just ended).
DeleteOutcome MarkHeldFileForDeletion(HANDLE held);

struct DeletedEntry {
    std::wstring path;
    DeleteOutcome outcome;
};

struct TreeDeletion {
    DeleteOutcome folder = DeleteOutcome::Missing;  // of the start folder itself
    std::vector<DeletedEntry> removed;              // entries below it that went (links as links)
    std::vector<DeletedEntry> kept;                 // entries below it that stayed, each with its reason
};

enum class ReadOnlyEntries {
    Keep,    // a read-only entry stays (KeptReadOnly), and so do the folders above it
    Remove,  // a read-only entry goes too, its attribute cleared through the handle held
};

// Deletes a folder with everything in it. Links inside are removed as links
// or kept, never entered; a start folder that is a link is never entered
// either. Entries that cannot go stay, and so do the folders above them.
TreeDeletion DeleteTreeNoFollow(const std::wstring& path, ReadOnlyEntries readOnly = ReadOnlyEntries::Keep);

// Called while the tree deletion holds `folder` open to empty it, before the
// first of its entries goes. The layer's own definition does nothing; a test
// program defines its own to act on the folder at that very moment.
void AtFolderHeld(const std::wstring& folder);

// Opens an existing entry by its own name, not followed, with the given
// access and sharing, and only when the handle is that very entry (nothing on
// the way to it is a link); an invalid handle otherwise. `attributes`, when
// given, receives the entry's attributes as the handle sees them.
FileHandle OpenNoFollow(const std::wstring& path, DWORD access, DWORD share, DWORD* attributes = nullptr);

// The long form of an existing path ("C:\\PROGRA~1" gives "C:\\Program
// Files"); the path itself where the system gives none (it does not exist).
std::wstring LongPathForm(const std::wstring& path);

}  // namespace winlib

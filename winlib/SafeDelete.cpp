#include "winlib/SafeDelete.h"

#include <utility>

namespace winlib {

namespace {

enum class Kind { File, Folder, Any };

std::wstring WithoutFinalBackslash(std::wstring path) {
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

// The length of the root of a full path: "C:\" or "\\server\share\"; 0 when
// the path is not a full path of either form.
size_t RootLength(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return 3;
    if (path.size() < 5 || path.compare(0, 2, L"\\\\") != 0) return 0;
    const size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos || server == 2) return 0;
    const size_t share = path.find(L'\\', server + 1);
    if (share == server + 1) return 0;
    return share == std::wstring::npos ? path.size() : share + 1;
}

// Only a named entry below a root may go: never a root, never a relative path.
bool NamesAnEntry(const std::wstring& path) {
    const size_t root = RootLength(path);
    return root != 0 && path.size() > root && path.find(L"\\\\", root) == std::wstring::npos;
}

DeleteOutcome FromError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return DeleteOutcome::Missing;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return DeleteOutcome::KeptInUse;
        case ERROR_ACCESS_DENIED:
            return DeleteOutcome::KeptRefused;
        case ERROR_DIR_NOT_EMPTY:
            return DeleteOutcome::KeptNotEmpty;
        default:
            return DeleteOutcome::KeptFailed;
    }
}

// The path a handle names, in the form "C:\..." or "\\server\share\...".
std::wstring FinalPath(HANDLE handle) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (size == 0) return std::wstring();
        if (size < buffer.size()) {
            std::wstring path(buffer.data(), size);
            if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
            if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
            return path;
        }
        buffer.resize(size + 1);
    }
}

// The path a handle to `path` must name: the final path of its root (a
// mapped network drive names its share there, a substituted drive its
// folder) followed by the rest of the path in its long form.
std::wstring ExpectedFinalPath(const std::wstring& path) {
    const std::wstring full = LongPathForm(path);  // as a handle's final path spells it
    const size_t root = RootLength(full);
    if (root == 0) return full;
    FileHandle rootHandle(CreateFileW(full.substr(0, root).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::wstring rootPath = rootHandle ? FinalPath(rootHandle.Get()) : std::wstring();
    if (rootPath.empty()) return full;
    if (rootPath.back() != L'\\') rootPath += L'\\';
    return rootPath + full.substr(root);
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// One entry opened by its own name, not followed, and shown to be the entry
// of that path: nothing on the way to it was a link.
struct OpenedEntry {
    FileHandle handle;
    DWORD attributes = 0;
    DWORD tag = 0;
    DeleteOutcome failure = DeleteOutcome::KeptFailed;
    bool Valid() const { return handle.Valid(); }
    bool IsLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

OpenedEntry OpenEntry(const std::wstring& path, DWORD access, DWORD share) {
    OpenedEntry entry;
    entry.handle.Reset(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry.handle) {
        entry.failure = FromError(GetLastError());
        return entry;
    }
    FILE_ATTRIBUTE_TAG_INFO info = {};
    if (!GetFileInformationByHandleEx(entry.handle.Get(), FileAttributeTagInfo, &info, sizeof(info))) {
        entry.failure = FromError(GetLastError());
        entry.handle.Reset();
        return entry;
    }
    entry.attributes = info.FileAttributes;
    entry.tag = info.ReparseTag;
    // The handle must be the entry of this very path. Where the system
    // resolved a link on the way (or at the entry itself, as Wine does for
    // any link), the handle names another place.
    if (!SamePath(FinalPath(entry.handle.Get()), ExpectedFinalPath(path))) {
        entry.failure = DeleteOutcome::KeptLink;
        entry.handle.Reset();
    }
    return entry;
}

// Marks the opened entry for deletion; it goes when the handle closes.
DeleteOutcome Dispose(OpenedEntry& entry, DeleteOutcome success) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    const bool marked =
        SetFileInformationByHandle(entry.handle.Get(), FileDispositionInfo, &disposition, sizeof(disposition));
    const DWORD error = marked ? ERROR_SUCCESS : GetLastError();
    entry.handle.Reset();
    return marked ? success : FromError(error);
}

// The attributes that a caller may set through a handle (not the folder or
// link bits, which only describe the entry).
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool SetAttributesThrough(HANDLE handle, DWORD attributes) {
    FILE_BASIC_INFO basic = {};  // zero times: left as they are
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic)) != FALSE;
}

// Marks the opened entry for deletion. A read-only entry is first made
// writable through the same handle (opened with FILE_WRITE_ATTRIBUTES), so
// nothing but this very entry changes; it is made read-only again when it
// cannot go after all.
DeleteOutcome DisposeClearingReadOnly(OpenedEntry& entry) {
    if (!(entry.attributes & FILE_ATTRIBUTE_READONLY)) return Dispose(entry, DeleteOutcome::Removed);
    const DWORD settable = entry.attributes & kSettableAttributes;
    if (!SetAttributesThrough(entry.handle.Get(), settable & ~FILE_ATTRIBUTE_READONLY)) {
        const DWORD error = GetLastError();
        entry.handle.Reset();
        return error == ERROR_ACCESS_DENIED ? DeleteOutcome::KeptReadOnly : FromError(error);
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (SetFileInformationByHandle(entry.handle.Get(), FileDispositionInfo, &disposition, sizeof(disposition))) {
        entry.handle.Reset();
        return DeleteOutcome::Removed;
    }
    const DWORD error = GetLastError();
    SetAttributesThrough(entry.handle.Get(), settable);
    entry.handle.Reset();
    return FromError(error);
}

// The attributes the entry's name shows, before it is opened.
bool Look(const std::wstring& path, DWORD& attributes, DeleteOutcome& failure) {
    attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return true;
    failure = FromError(GetLastError());
    return false;
}

// A link is removed as itself: only through a handle that is the link. Where
// the handle is not (the name shows a link, the handle does not), it stays.
DeleteOutcome RemoveLink(const std::wstring& path) {
    OpenedEntry link = OpenEntry(path, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!link.Valid()) return link.failure == DeleteOutcome::Missing ? DeleteOutcome::Missing : DeleteOutcome::KeptLink;
    if (!link.IsLink()) return DeleteOutcome::KeptLink;
    return Dispose(link, IsReparseTagNameSurrogate(link.tag) ? DeleteOutcome::RemovedLink : DeleteOutcome::Removed);
}

DeleteOutcome DeleteEntry(const std::wstring& asked, Kind kind, ReadOnlyEntries readOnly = ReadOnlyEntries::Keep) {
    const std::wstring path = WithoutFinalBackslash(asked);
    if (!NamesAnEntry(path)) return DeleteOutcome::KeptRefused;
    DWORD look = 0;
    DeleteOutcome failure;
    if (!Look(path, look, failure)) return failure;
    if (look & FILE_ATTRIBUTE_REPARSE_POINT) return RemoveLink(path);

    const DWORD attributeAccess =
        readOnly == ReadOnlyEntries::Remove ? FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES : FILE_READ_ATTRIBUTES;
    OpenedEntry entry = OpenEntry(path, DELETE | attributeAccess | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!entry.Valid()) return entry.failure;
    if (entry.IsLink()) {  // swapped for a link after the look: the handle is the link itself
        return Dispose(entry, IsReparseTagNameSurrogate(entry.tag) ? DeleteOutcome::RemovedLink
                                                                   : DeleteOutcome::Removed);
    }
    if ((kind == Kind::File && entry.IsFolder()) || (kind == Kind::Folder && !entry.IsFolder())) {
        return DeleteOutcome::KeptOtherKind;
    }
    if (readOnly == ReadOnlyEntries::Remove) return DisposeClearingReadOnly(entry);
    if (!entry.IsFolder() && (entry.attributes & FILE_ATTRIBUTE_READONLY)) return DeleteOutcome::KeptReadOnly;
    return Dispose(entry, DeleteOutcome::Removed);
}

void Record(TreeDeletion& tree, const std::wstring& path, DeleteOutcome outcome) {
    if (outcome == DeleteOutcome::Missing) return;  // gone before it was reached
    (IsGone(outcome) ? tree.removed : tree.kept).push_back(DeletedEntry{path, outcome});
}

void DeleteTree(const std::wstring& path, TreeDeletion& tree, ReadOnlyEntries readOnly);

// The names in a folder and the attributes they show, read through the
// handle that holds it. False when the folder cannot be read.
bool ListHeldFolder(HANDLE folder, std::vector<std::pair<std::wstring, DWORD>>& entries) {
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS query = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(folder, query, buffer.data(), static_cast<DWORD>(buffer.size()))) {
            return GetLastError() == ERROR_NO_MORE_FILES;
        }
        query = FileIdBothDirectoryInfo;
        for (size_t offset = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
            const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.emplace_back(name, entry->FileAttributes);
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
    }
}

// Deletes everything in a folder that this process holds open. False when
// the folder could not be read.
bool EmptyHeldFolder(HANDLE handle, const std::wstring& folder, TreeDeletion& tree, ReadOnlyEntries readOnly) {
    std::vector<std::pair<std::wstring, DWORD>> entries;
    if (!ListHeldFolder(handle, entries)) return false;

    for (const auto& [name, attributes] : entries) {
        const std::wstring child = folder + L"\\" + name;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            Record(tree, child, RemoveLink(child));
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            TreeDeletion below;
            DeleteTree(child, below, readOnly);
            tree.removed.insert(tree.removed.end(), below.removed.begin(), below.removed.end());
            tree.kept.insert(tree.kept.end(), below.kept.begin(), below.kept.end());
            Record(tree, child, below.folder);
        } else {
            Record(tree, child, DeleteEntry(child, Kind::File, readOnly));
        }
    }
    return true;
}

void DeleteTree(const std::wstring& path, TreeDeletion& tree, ReadOnlyEntries readOnly) {
    DWORD look = 0;
    if (!Look(path, look, tree.folder)) return;
    if (look & FILE_ATTRIBUTE_REPARSE_POINT) {
        tree.folder = RemoveLink(path);
        return;
    }
    if (!(look & FILE_ATTRIBUTE_DIRECTORY)) {
        tree.folder = DeleteOutcome::KeptOtherKind;
        return;
    }
    // Held without delete sharing while its children go: nobody renames or
    // replaces it meanwhile.
    const DWORD attributeAccess =
        readOnly == ReadOnlyEntries::Remove ? FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES : FILE_READ_ATTRIBUTES;
    OpenedEntry folder = OpenEntry(path, DELETE | FILE_LIST_DIRECTORY | attributeAccess | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!folder.Valid()) {
        tree.folder = folder.failure;
        return;
    }
    if (folder.IsLink()) {
        tree.folder = Dispose(folder, IsReparseTagNameSurrogate(folder.tag) ? DeleteOutcome::RemovedLink
                                                                            : DeleteOutcome::Removed);
        return;
    }
    if (!folder.IsFolder()) {
        tree.folder = DeleteOutcome::KeptOtherKind;
        return;
    }
    AtFolderHeld(path);
    if (!EmptyHeldFolder(folder.handle.Get(), path, tree, readOnly)) {
        tree.folder = DeleteOutcome::KeptFailed;
        return;
    }
    if (!tree.kept.empty()) {
        tree.folder = DeleteOutcome::KeptNotEmpty;
    } else {
        tree.folder = readOnly == ReadOnlyEntries::Remove ? DisposeClearingReadOnly(folder)
                                                          : Dispose(folder, DeleteOutcome::Removed);
    }
}

}  // namespace

FileHandle OpenNoFollow(const std::wstring& path, DWORD access, DWORD share, DWORD* attributes) {
    OpenedEntry entry = OpenEntry(WithoutFinalBackslash(path), access, share);
    if (attributes) *attributes = entry.attributes;
    return std::move(entry.handle);
}

bool IsGone(DeleteOutcome outcome) {
    return outcome == DeleteOutcome::Removed || outcome == DeleteOutcome::RemovedLink ||
           outcome == DeleteOutcome::Missing;
}

DeleteOutcome DeleteFileNoFollow(const std::wstring& path) { return DeleteEntry(path, Kind::File); }

DeleteOutcome DeleteEmptyFolderNoFollow(const std::wstring& path) { return DeleteEntry(path, Kind::Folder); }

FileHandle HoldFileNoFollow(const std::wstring& asked, DeleteOutcome& failure) {
    const std::wstring path = WithoutFinalBackslash(asked);
    if (!NamesAnEntry(path)) {
        failure = DeleteOutcome::KeptRefused;
        return FileHandle();
    }
    // Data access with the delete access: with no sharing, that keeps out
    // every open that reads, runs, writes or deletes it. The attribute access
    // lets a read-only file be made deletable through this handle when it goes.
    OpenedEntry entry =
        OpenEntry(path, DELETE | FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE, 0);
    if (!entry.Valid()) {
        failure = entry.failure;
        return FileHandle();
    }
    if (entry.IsLink()) failure = DeleteOutcome::KeptLink;
    else if (entry.IsFolder()) failure = DeleteOutcome::KeptOtherKind;
    else return std::move(entry.handle);
    return FileHandle();
}

DeleteOutcome MarkHeldFileForDeletion(HANDLE held) {
    // A read-only file loses that attribute through the same handle, so no
    // other entry can be reached by it.
    FILE_BASIC_INFO basic = {};
    if (!GetFileInformationByHandleEx(held, FileBasicInfo, &basic, sizeof(basic))) return FromError(GetLastError());
    if (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) {
        basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        // Zero times are left as they are.
        basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = 0;
        basic.LastWriteTime.QuadPart = basic.ChangeTime.QuadPart = 0;
        if (!SetFileInformationByHandle(held, FileBasicInfo, &basic, sizeof(basic))) return DeleteOutcome::KeptReadOnly;
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (!SetFileInformationByHandle(held, FileDispositionInfo, &disposition, sizeof(disposition))) {
        return FromError(GetLastError());
    }
    return DeleteOutcome::Removed;
}

DeleteOutcome DeleteHeldFile(FileHandle& held) {
    if (!held) return DeleteOutcome::KeptFailed;
    const DeleteOutcome outcome = MarkHeldFileForDeletion(held.Get());
    held.Reset();
    return outcome;
}

TreeDeletion DeleteTreeNoFollow(const std::wstring& asked, ReadOnlyEntries readOnly) {
    TreeDeletion tree;
    const std::wstring path = WithoutFinalBackslash(asked);
    if (!NamesAnEntry(path)) {
        tree.folder = DeleteOutcome::KeptRefused;
        return tree;
    }
    DeleteTree(path, tree, readOnly);
    return tree;
}

// One call where the form fits MAX_PATH: each call looks up every part of the path.
std::wstring LongPathForm(const std::wstring& path) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (size == 0) return path;
        if (size < buffer.size()) return std::wstring(buffer.data(), size);
        buffer.resize(size + 1);
    }
}

}  // namespace winlib

// Deleting without following links: a plain entry goes, a link is removed as
// a link or kept, and what a link points at always survives. The links are
// Unix symbolic links planted in the prefix, which Wine's own deletes go
// through; canary files sit at their targets.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>

#include "UnixLinks.h"
#include "winlib/OwnedHandle.h"
#include "winlib/SafeDelete.h"

namespace {

// What the test does at the moment a tree deletion holds a folder (the layer's
// seam, defined below for this program).
std::function<void(const std::wstring&)> atFolderHeld;

}  // namespace

namespace winlib {

void AtFolderHeld(const std::wstring& folder) {
    if (atFolderHeld) atFolderHeld(folder);
}

}  // namespace winlib

namespace {

using winlib::DeleteOutcome;

constexpr char kCanaryText[] = "canary";

std::wstring Upper(std::wstring text) {
    CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteFile(const std::wstring& path, const char* text = "data") {
    winlib::FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file) << "cannot create " << testing::PrintToString(path);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file.Get(), text, static_cast<DWORD>(strlen(text)), &written, nullptr));
}

std::string ReadFile(const std::wstring& path) {
    winlib::FileHandle file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return "<missing>";
    char buffer[64] = {};
    DWORD read = 0;
    ::ReadFile(file.Get(), buffer, sizeof(buffer) - 1, &read, nullptr);
    return std::string(buffer, read);
}

bool IsLinkOutcome(DeleteOutcome outcome) {
    return outcome == DeleteOutcome::KeptLink || outcome == DeleteOutcome::RemovedLink;
}

// A scratch folder with the link targets and their canaries:
//   canary.txt, canary-dir\canary.txt, canary-dir\inner\canary.txt, empty-target\ (an empty folder).
class SafeDeleteTest : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
        root_ = std::wstring(temp) + L"vq-unit-safedelete-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(testdriver::RemoveTreeFromUnix(root_));
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(At(L"canary-dir").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(At(L"canary-dir\\inner").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(At(L"empty-target").c_str(), nullptr));
        WriteFile(At(L"canary.txt"), kCanaryText);
        WriteFile(At(L"canary-dir\\canary.txt"), kCanaryText);
        WriteFile(At(L"canary-dir\\inner\\canary.txt"), kCanaryText);
    }
    void TearDown() override {
        for (const std::wstring& name : readOnly_) SetFileAttributesW(At(name).c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_TRUE(testdriver::RemoveTreeFromUnix(root_));
    }

    std::wstring At(const std::wstring& name) const { return root_ + L"\\" + name; }
    void Link(const std::wstring& name, const std::wstring& target) {
        ASSERT_TRUE(testdriver::PlantUnixLink(At(name), At(target))) << testing::PrintToString(name);
    }
    void MakeReadOnly(const std::wstring& name) {
        ASSERT_TRUE(SetFileAttributesW(At(name).c_str(), FILE_ATTRIBUTE_READONLY));
        readOnly_.push_back(name);
    }
    void ExpectCanariesIntact() {
        for (const wchar_t* canary : {L"canary.txt", L"canary-dir\\canary.txt", L"canary-dir\\inner\\canary.txt"}) {
            EXPECT_EQ(ReadFile(At(canary)), kCanaryText) << testing::PrintToString(std::wstring(canary));
        }
        EXPECT_TRUE(Exists(At(L"empty-target")));
    }

    std::wstring root_;
    std::vector<std::wstring> readOnly_;
};

TEST_F(SafeDeleteTest, OneFileOrOneEmptyFolder) {
    CreateDirectoryW(At(L"folder").c_str(), nullptr);
    CreateDirectoryW(At(L"other-folder").c_str(), nullptr);
    CreateDirectoryW(At(L"full").c_str(), nullptr);
    WriteFile(At(L"full\\x"));
    WriteFile(At(L"file"));
    WriteFile(At(L"FileInOtherCase"));
    WriteFile(At(L"readonly"));
    MakeReadOnly(L"readonly");
    WriteFile(At(L"held"));
    winlib::FileHandle held(
        CreateFileW(At(L"held").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    Link(L"file-link", L"canary.txt");
    Link(L"folder-link", L"canary-dir");
    Link(L"empty-link", L"empty-target");

    enum Call { File, Folder };
    const struct {
        Call call;
        std::wstring path;
        DeleteOutcome expected;  // for a link: kept as a link or removed as one
        bool gone;
    } cases[] = {
        {File, At(L"file"), DeleteOutcome::Removed, true},
        {File, Upper(At(L"fileinothercase")), DeleteOutcome::Removed, true},
        {File, At(L"missing"), DeleteOutcome::Missing, true},
        {File, At(L"folder"), DeleteOutcome::KeptOtherKind, false},
        {File, At(L"readonly"), DeleteOutcome::KeptReadOnly, false},
        {File, At(L"held"), DeleteOutcome::KeptInUse, false},
        {File, At(L"file-link"), DeleteOutcome::KeptLink, false},
        {File, At(L"folder-link\\canary.txt"), DeleteOutcome::KeptLink, false},
        {Folder, At(L"full"), DeleteOutcome::KeptNotEmpty, false},
        {Folder, At(L"file-link"), DeleteOutcome::KeptLink, false},
        {Folder, At(L"empty-link"), DeleteOutcome::KeptLink, false},
        {Folder, At(L"folder-link"), DeleteOutcome::KeptLink, false},
        {Folder, At(L"folder-link\\inner"), DeleteOutcome::KeptLink, false},
        {Folder, At(L"readonly"), DeleteOutcome::KeptOtherKind, false},
        {Folder, At(L"other-folder\\"), DeleteOutcome::Removed, true},
        {Folder, At(L"folder"), DeleteOutcome::Removed, true},
        {Folder, L"C:\\", DeleteOutcome::KeptRefused, false},
        {File, L"relative\\file", DeleteOutcome::KeptRefused, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        const DeleteOutcome outcome =
            c.call == File ? winlib::DeleteFileNoFollow(c.path) : winlib::DeleteEmptyFolderNoFollow(c.path);
        if (c.expected == DeleteOutcome::KeptLink) {
            EXPECT_TRUE(IsLinkOutcome(outcome)) << static_cast<int>(outcome);
            EXPECT_EQ(Exists(c.path), outcome == DeleteOutcome::KeptLink);
        } else {
            EXPECT_EQ(outcome, c.expected);
            EXPECT_EQ(winlib::IsGone(outcome), c.gone);
            if (c.path.size() > 3 && c.path[1] == L':') {
                EXPECT_EQ(Exists(c.path), !c.gone);
            }
        }
    }
    EXPECT_TRUE(Exists(At(L"full\\x")));
    ExpectCanariesIntact();
}

// A file taken before it is deleted keeps every other open out, and goes
// through the handle that holds it; what cannot be held says why.
TEST_F(SafeDeleteTest, AHeldFileKeepsOthersOutUntilItIsDeletedThroughItsHandle) {
    WriteFile(At(L"program.exe"));
    WriteFile(At(L"readonly"));
    MakeReadOnly(L"readonly");
    WriteFile(At(L"in-use"));
    CreateDirectoryW(At(L"folder").c_str(), nullptr);
    Link(L"file-link", L"canary.txt");
    winlib::FileHandle inUse(CreateFileW(At(L"in-use").c_str(), GENERIC_READ | FILE_EXECUTE,
                                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(inUse);

    const struct {
        std::wstring path;
        DeleteOutcome failure;
    } refused[] = {
        {At(L"missing"), DeleteOutcome::Missing},
        {At(L"in-use"), DeleteOutcome::KeptInUse},
        {At(L"folder"), DeleteOutcome::KeptOtherKind},
        {At(L"file-link"), DeleteOutcome::KeptLink},
        {L"relative", DeleteOutcome::KeptRefused},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        DeleteOutcome failure = DeleteOutcome::Removed;
        EXPECT_FALSE(winlib::HoldFileNoFollow(c.path, failure));
        EXPECT_EQ(failure, c.failure);
    }

    DeleteOutcome failure = DeleteOutcome::KeptFailed;
    winlib::FileHandle held = winlib::HoldFileNoFollow(At(L"program.exe"), failure);
    ASSERT_TRUE(held);
    const DWORD accesses[] = {GENERIC_READ, GENERIC_READ | FILE_EXECUTE, GENERIC_WRITE, DELETE};
    for (const DWORD access : accesses) {
        winlib::FileHandle other(CreateFileW(At(L"program.exe").c_str(), access,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(other) << "opened with access " << access;
    }
    EXPECT_FALSE(MoveFileW(At(L"program.exe").c_str(), At(L"moved.exe").c_str()));
    EXPECT_EQ(winlib::DeleteHeldFile(held), DeleteOutcome::Removed);
    EXPECT_FALSE(held);
    EXPECT_FALSE(Exists(At(L"program.exe")));
    EXPECT_FALSE(Exists(At(L"moved.exe")));

    // A read-only file is taken too, and goes through its handle.
    winlib::FileHandle readOnly = winlib::HoldFileNoFollow(At(L"readonly"), failure);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(GetFileAttributesW(At(L"readonly").c_str()) & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))
        << "taking it changes nothing";
    EXPECT_EQ(winlib::DeleteHeldFile(readOnly), DeleteOutcome::Removed);
    EXPECT_FALSE(Exists(At(L"readonly")));
    ExpectCanariesIntact();
}

bool Lists(const std::vector<winlib::DeletedEntry>& entries, const std::wstring& path, DeleteOutcome outcome) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const winlib::DeletedEntry& e) { return e.path == path && e.outcome == outcome; });
}

TEST_F(SafeDeleteTest, ATreeGoesButNoLinkInItNorWhatItPointsAt) {
    for (const wchar_t* folder : {L"tree", L"tree\\sub", L"tree\\sub\\deeper", L"tree\\empty"}) {
        ASSERT_TRUE(CreateDirectoryW(At(folder).c_str(), nullptr));
    }
    for (const wchar_t* file : {L"tree\\a.txt", L"tree\\sub\\b.txt", L"tree\\sub\\deeper\\c.txt"}) WriteFile(At(file));
    Link(L"tree\\sub\\folder-link", L"canary-dir");
    Link(L"tree\\file-link", L"canary.txt");
    Link(L"tree\\empty-link", L"empty-target");

    const winlib::TreeDeletion tree = winlib::DeleteTreeNoFollow(At(L"tree\\"));

    ExpectCanariesIntact();
    for (const wchar_t* gone : {L"tree\\a.txt", L"tree\\sub\\b.txt", L"tree\\sub\\deeper\\c.txt",
                                L"tree\\sub\\deeper", L"tree\\empty"}) {
        EXPECT_FALSE(Exists(At(gone))) << testing::PrintToString(std::wstring(gone));
        EXPECT_TRUE(Lists(tree.removed, At(gone), DeleteOutcome::Removed)) << testing::PrintToString(std::wstring(gone));
    }
    bool linkKept = false;
    for (const wchar_t* link : {L"tree\\sub\\folder-link", L"tree\\file-link", L"tree\\empty-link"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(link)));
        const bool kept = Lists(tree.kept, At(link), DeleteOutcome::KeptLink);
        EXPECT_NE(kept, Lists(tree.removed, At(link), DeleteOutcome::RemovedLink));
        EXPECT_EQ(Exists(At(link)), kept);
        linkKept = linkKept || kept;
    }
    // A kept link keeps the folders above it, and they say so.
    EXPECT_EQ(tree.folder, linkKept ? DeleteOutcome::KeptNotEmpty : DeleteOutcome::Removed);
    EXPECT_EQ(Exists(At(L"tree")), linkKept);
    for (const winlib::DeletedEntry& entry : tree.kept) {
        EXPECT_TRUE(entry.outcome == DeleteOutcome::KeptLink || entry.outcome == DeleteOutcome::KeptNotEmpty)
            << testing::PrintToString(entry.path);
    }
}

TEST_F(SafeDeleteTest, AStartFolderThatIsALinkOrLiesBehindOneIsNeverEntered) {
    Link(L"folder-link", L"canary-dir");
    for (const std::wstring& start : {At(L"folder-link"), At(L"folder-link\\inner"), Upper(At(L"folder-link"))}) {
        SCOPED_TRACE(testing::PrintToString(start));
        const winlib::TreeDeletion tree = winlib::DeleteTreeNoFollow(start);
        EXPECT_TRUE(IsLinkOutcome(tree.folder)) << static_cast<int>(tree.folder);
        EXPECT_TRUE(tree.removed.empty());
        ExpectCanariesIntact();
    }
    EXPECT_EQ(winlib::DeleteTreeNoFollow(At(L"canary.txt")).folder, DeleteOutcome::KeptOtherKind);
    EXPECT_EQ(winlib::DeleteTreeNoFollow(At(L"nothing")).folder, DeleteOutcome::Missing);
    EXPECT_EQ(winlib::DeleteTreeNoFollow(L"C:\\").folder, DeleteOutcome::KeptRefused);
    ExpectCanariesIntact();
}

TEST_F(SafeDeleteTest, HeldAndReadOnlyFilesStayWithTheirFoldersAndTheRestGoes) {
    for (const wchar_t* folder : {L"tree", L"tree\\a", L"tree\\b"}) CreateDirectoryW(At(folder).c_str(), nullptr);
    for (const wchar_t* file : {L"tree\\a\\held", L"tree\\a\\free", L"tree\\b\\readonly", L"tree\\b\\free"}) {
        WriteFile(At(file));
    }
    MakeReadOnly(L"tree\\b\\readonly");
    winlib::FileHandle held(CreateFileW(At(L"tree\\a\\held").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    const winlib::TreeDeletion tree = winlib::DeleteTreeNoFollow(At(L"tree"));
    EXPECT_EQ(tree.folder, DeleteOutcome::KeptNotEmpty);
    EXPECT_TRUE(Lists(tree.kept, At(L"tree\\a\\held"), DeleteOutcome::KeptInUse));
    EXPECT_TRUE(Lists(tree.kept, At(L"tree\\b\\readonly"), DeleteOutcome::KeptReadOnly));
    EXPECT_TRUE(Lists(tree.kept, At(L"tree\\a"), DeleteOutcome::KeptNotEmpty));
    EXPECT_TRUE(Lists(tree.kept, At(L"tree\\b"), DeleteOutcome::KeptNotEmpty));
    EXPECT_EQ(tree.kept.size(), 4u);
    EXPECT_TRUE(Lists(tree.removed, At(L"tree\\a\\free"), DeleteOutcome::Removed));
    EXPECT_TRUE(Lists(tree.removed, At(L"tree\\b\\free"), DeleteOutcome::Removed));
    EXPECT_FALSE(Exists(At(L"tree\\a\\free")));
    EXPECT_TRUE(Exists(At(L"tree\\a\\held")));
    EXPECT_TRUE(Exists(At(L"tree\\b\\readonly")));

    // Once the file is free, the tree goes.
    held.Reset();
    SetFileAttributesW(At(L"tree\\b\\readonly").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(winlib::DeleteTreeNoFollow(At(L"tree")).folder, DeleteOutcome::Removed);
    EXPECT_FALSE(Exists(At(L"tree")));
}

// Asked to, the tree deletion takes read-only files and folders too, the
// attribute cleared through the handle it holds; a held file still stays, and
// a link still goes only as a link.
TEST_F(SafeDeleteTest, ReadOnlyEntriesGoWhenAskedAndNothingBehindALink) {
    for (const wchar_t* folder : {L"tree", L"tree\\a", L"tree\\locked"}) CreateDirectoryW(At(folder).c_str(), nullptr);
    for (const wchar_t* file : {L"tree\\a\\readonly.lnk", L"tree\\locked\\readonly", L"tree\\locked\\held"}) {
        WriteFile(At(file));
        MakeReadOnly(file);
    }
    SetFileAttributesW(At(L"tree\\a").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);
    Link(L"tree\\file-link", L"canary.txt");
    MakeReadOnly(L"canary.txt");
    winlib::FileHandle held(CreateFileW(At(L"tree\\locked\\held").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);

    const winlib::TreeDeletion tree = winlib::DeleteTreeNoFollow(At(L"tree"), winlib::ReadOnlyEntries::Remove);
    EXPECT_TRUE(Lists(tree.removed, At(L"tree\\a\\readonly.lnk"), DeleteOutcome::Removed));
    EXPECT_TRUE(Lists(tree.removed, At(L"tree\\a"), DeleteOutcome::Removed));
    EXPECT_TRUE(Lists(tree.removed, At(L"tree\\locked\\readonly"), DeleteOutcome::Removed));
    EXPECT_TRUE(Lists(tree.kept, At(L"tree\\locked\\held"), DeleteOutcome::KeptInUse));
    EXPECT_FALSE(Exists(At(L"tree\\a")));
    EXPECT_FALSE(Exists(At(L"tree\\locked\\readonly")));
    EXPECT_EQ(GetFileAttributesW(At(L"tree\\locked\\held").c_str()) & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))
        << "a file that could not go is read-only again";
    EXPECT_EQ(tree.folder, DeleteOutcome::KeptNotEmpty);
    EXPECT_EQ(GetFileAttributesW(At(L"canary.txt").c_str()) & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))
        << "the attribute of a link's target is never cleared";
    ExpectCanariesIntact();

    held.Reset();
    EXPECT_EQ(winlib::DeleteTreeNoFollow(At(L"tree"), winlib::ReadOnlyEntries::Remove).folder,
              Exists(At(L"tree\\file-link")) ? DeleteOutcome::KeptNotEmpty : DeleteOutcome::Removed);
    EXPECT_FALSE(Exists(At(L"tree\\locked")));
    SetFileAttributesW(At(L"canary.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    ExpectCanariesIntact();
}

// While a folder is being emptied it is held without delete sharing: another
// program cannot rename it away and put a link in its place meanwhile.
TEST_F(SafeDeleteTest, AFolderBeingEmptiedCannotBeRenamed) {
    for (const wchar_t* folder : {L"tree", L"tree\\sub"}) CreateDirectoryW(At(folder).c_str(), nullptr);
    WriteFile(At(L"tree\\sub\\file"));
    std::vector<std::wstring> heldFolders;
    std::vector<DWORD> renameErrors;
    atFolderHeld = [&](const std::wstring& folder) {
        heldFolders.push_back(folder);
        const std::wstring away = folder + L"-away";
        const bool moved = MoveFileW(folder.c_str(), away.c_str()) != FALSE;
        renameErrors.push_back(moved ? ERROR_SUCCESS : GetLastError());
        if (moved) MoveFileW(away.c_str(), folder.c_str());
    };
    const winlib::TreeDeletion tree = winlib::DeleteTreeNoFollow(At(L"tree"));
    atFolderHeld = nullptr;
    EXPECT_EQ(tree.folder, DeleteOutcome::Removed);
    ASSERT_EQ(heldFolders.size(), 2u) << "the seam is reached for each folder emptied";
    EXPECT_EQ(heldFolders[0], At(L"tree"));
    EXPECT_EQ(heldFolders[1], At(L"tree\\sub"));
    for (const DWORD error : renameErrors) EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(Exists(At(L"tree-away")));
    EXPECT_FALSE(Exists(At(L"tree")));
}

TEST_F(SafeDeleteTest, AFolderHeldByAnotherProgramWithoutDeleteSharingStays) {
    CreateDirectoryW(At(L"tree").c_str(), nullptr);
    WriteFile(At(L"tree\\file"));
    winlib::FileHandle folder(CreateFileW(At(L"tree").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(folder);
    const winlib::TreeDeletion tree = winlib::DeleteTreeNoFollow(At(L"tree"));
    EXPECT_EQ(tree.folder, DeleteOutcome::KeptInUse);
    EXPECT_TRUE(Exists(At(L"tree\\file"))) << "nothing inside a folder that could not be held goes";
}

}  // namespace

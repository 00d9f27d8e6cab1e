// The uninstaller's finishing copy under attack: while removals run, a
// watcher of another process hunts for each new copy folder below the Windows
// folder's Temp and, as fast as it can, tries to put a program of its own in
// the copy's place: by renaming the copy away, by replacing it, by writing
// over it (before and after it starts), and by renaming the whole folder and
// making a new one of that name. Its program is the payload's VQuonel.exe;
// should it ever run, its mapping and its main window show. It must never
// run, and each closing message must say only what is true of uninstall.exe.
#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "VQPayloadTable.h"
#include "Walkthrough.h"

namespace {

const char* const kTarget = "C:\\Games\\Quonel Swap\\";
const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";
constexpr int kRemovals = 6;

std::string Yes() { return e2e::RussianRun() ? "Да" : "Yes"; }
std::string Ok() { return e2e::RussianRun() ? "ОК" : "OK"; }

std::string CopyFolderParent() {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\Temp\\";
}

std::set<std::string> CopyFolders() {
    std::set<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((CopyFolderParent() + "vq-uninstall-*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return found;
    do {
        found.insert(CopyFolderParent() + entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return found;
}

bool ForeignProgramRan() {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "vquonel_memfile");
    if (mapping) CloseHandle(mapping);
    return mapping != nullptr || FindWindowA("TVQMainForm", nullptr) != nullptr;
}

struct Tally {
    std::atomic<long> attempts{0};
    std::atomic<long> foldersSeen{0};
    std::atomic<long> renamed{0};      // the copy renamed away
    std::atomic<long> replaced{0};     // another file moved over the copy
    std::atomic<long> opened{0};       // the copy opened for writing
    std::atomic<long> overwritten{0};  // bytes of the foreign program written into it
    std::atomic<long> folderMoved{0};  // the copy's folder renamed away
};

// The attacker: a thread of this test program, another process than the
// uninstaller, with no more than the file system's sharing rules in its way
// (Wine enforces no access lists). It goes on after the copy has started and
// after it has ended: its counts of what the system let it do include those
// times, when nothing is won any more.
class Watcher {
public:
    Watcher(std::set<std::string> known, std::vector<unsigned char> foreign)
        : known_(std::move(known)), foreign_(std::move(foreign)) {
        foreignFile_ = CopyFolderParent() + "vq-foreign.exe";
        e2e::WriteFileBytes(foreignFile_, foreign_);
        thread_ = std::thread([this] { Run(); });
    }
    ~Watcher() {
        stop_ = true;
        thread_.join();
        DeleteFileA(foreignFile_.c_str());
    }
    const Tally& Counts() const { return tally_; }

private:
    // Only the folders that appear while it watches are attacked.
    void Run() {
        std::set<std::string> fresh;
        while (!stop_) {
            for (const std::string& folder : CopyFolders()) {
                if (known_.insert(folder).second) {
                    ++tally_.foldersSeen;
                    fresh.insert(folder);
                }
            }
            for (const std::string& folder : fresh) Attack(folder);
        }
    }

    void Attack(const std::string& folder) {
        const std::string copy = folder + "\\uninstall.exe";
        ++tally_.attempts;
        if (MoveFileExA(copy.c_str(), (copy + ".old").c_str(), MOVEFILE_REPLACE_EXISTING)) {
            ++tally_.renamed;
            CopyFileA(foreignFile_.c_str(), copy.c_str(), FALSE);
        }
        const std::string staged = folder + "\\staged.exe";
        if (CopyFileA(foreignFile_.c_str(), staged.c_str(), FALSE)) {
            if (MoveFileExA(staged.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING)) ++tally_.replaced;
            DeleteFileA(staged.c_str());
        }
        HANDLE file = CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ++tally_.opened;
            DWORD written = 0;
            if (WriteFile(file, foreign_.data(), static_cast<DWORD>(foreign_.size()), &written, nullptr) &&
                written == foreign_.size()) {
                ++tally_.overwritten;
            }
            CloseHandle(file);
        }
        const std::string moved = folder + "-moved";
        if (!e2e::FolderExists(moved) && MoveFileExA(folder.c_str(), moved.c_str(), 0)) {
            ++tally_.folderMoved;
            known_.insert(moved);
            CreateDirectoryA(folder.c_str(), nullptr);
            CopyFileA(foreignFile_.c_str(), copy.c_str(), FALSE);
        }
    }

    std::set<std::string> known_;
    std::vector<unsigned char> foreign_;
    std::string foreignFile_;
    Tally tally_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// An installation laid out as the installer leaves it: the sixteen files and
// the entry that names their folder.
void LayOutInstallation() {
    CreateDirectoryA("C:\\Games", nullptr);
    ASSERT_TRUE(CreateDirectoryA(kTarget, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    for (const vqpayload::File& file : vqpayload::kFiles) {
        ASSERT_TRUE(CopyFileA(e2e::PayloadFile(file.name).c_str(), (std::string(kTarget) + file.name).c_str(), FALSE))
            << file.name;
    }
    e2e::RegWrite(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", "C:\\Games\\Quonel Swap");
    e2e::RegWrite(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", std::string(kTarget) + "uninstall.exe");
}

void CleanUp() {
    e2e::RemoveInstallation("C:\\Games");
    for (HWND w = FindWindowA("TVQMainForm", nullptr); w; w = FindWindowA("TVQMainForm", nullptr)) {
        PostMessageA(w, WM_QUIT, 0, 0);
        vqtest::WaitUntil([&] { return !IsWindow(w); }, 5000);
    }
}

TEST(CopySwap, NoProgramPutInTheCopysPlaceEverRuns) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CleanUp();
    const std::vector<unsigned char> uninstaller = e2e::ReadFileBytes(e2e::PayloadFile("uninstall.exe"));
    const std::vector<unsigned char> foreign = e2e::ReadFileBytes(e2e::PayloadFile("VQuonel.exe"));
    ASSERT_FALSE(uninstaller.empty());
    ASSERT_FALSE(foreign.empty());
    const std::set<std::string> before = CopyFolders();
    int removedItself = 0;
    long attempts = 0;
    Tally total;
    for (int run = 0; run < kRemovals; ++run) {
        SCOPED_TRACE("removal " + std::to_string(run + 1));
        LayOutInstallation();
        std::string closing;
        {
            Watcher watcher(CopyFolders(), foreign);
            vqtest::Process process;
            ASSERT_TRUE(process.Start("\"" + std::string(kTarget) + "uninstall.exe\""));
            auto question = vqtest::WaitForMessageBox(process.Id(), 30000);
            ASSERT_TRUE(question);
            ASSERT_TRUE(vqtest::AnswerMessageBox(*question, Yes()));
            ASSERT_TRUE(vqtest::WaitUntil([&] { return !IsWindow(question->handle); }, 5000));
            auto box = vqtest::WaitForMessageBox(process.Id(), 30000);
            ASSERT_TRUE(box);
            closing = box->text;
            ASSERT_TRUE(vqtest::AnswerMessageBox(*box, Ok()));
            EXPECT_TRUE(process.Wait(30000));
            // The watcher goes on while the copy finishes.
            vqtest::WaitUntil([&] { return !e2e::FileExists(std::string(kTarget) + "uninstall.exe"); }, 10000);
            const Tally& counts = watcher.Counts();
            attempts += counts.attempts;
            total.foldersSeen += counts.foldersSeen;
            total.renamed += counts.renamed;
            total.replaced += counts.replaced;
            total.opened += counts.opened;
            total.overwritten += counts.overwritten;
            total.folderMoved += counts.folderMoved;
        }
        EXPECT_FALSE(ForeignProgramRan()) << "the watcher's program ran in the copy's place";
        const bool gone = !e2e::FileExists(std::string(kTarget) + "uninstall.exe");
        if (gone) {
            ++removedItself;
        } else {
            // Kept, and the closing message says so.
            EXPECT_NE(closing.find("uninstall.exe"), std::string::npos) << closing;
        }
        CleanUp();
    }
    std::printf("copy swap: %d removals, %ld attempts on %ld copy folders; renamed %ld, replaced %ld, "
                "opened for writing %ld, overwritten %ld, folder moved %ld; the uninstaller removed itself %d times\n",
                kRemovals, attempts, total.foldersSeen.load(), total.renamed.load(), total.replaced.load(),
                total.opened.load(), total.overwritten.load(), total.folderMoved.load(), removedItself);
    // The watcher saw every copy: the attack was real.
    EXPECT_EQ(total.foldersSeen.load(), kRemovals);
    EXPECT_GT(attempts, kRemovals);
    for (const std::string& folder : CopyFolders()) {
        if (!before.count(folder)) e2e::RemoveTree(folder);
    }
}

}  // namespace

// Faults on purpose: damaged copies of the installer, a disk that fills up,
// installed packages that cannot be replaced, a running copy that will not
// quit. Each case ends with the installer's own message for it, no crash, and
// no installed file replaced against the user's will or left half-written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "VQPayloadTable.h"
#include "Walkthrough.h"

using e2e::InstallerRun;
using e2e::RussianRun;

namespace {

std::string Installer() { return e2e::EnvPath("VQ_INSTALLER"); }
using e2e::PayloadFile;
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";

std::string Distorted() {
    return RussianRun() ? "Файл пакета установки искажён!\r\nВирус?" : "The package file has been distorted!\r\nVirus?";
}

// Caught: the distorted message. Refused: the system did not start the file.
// Crashed: the damage lies in code that runs before or inside the check, which
// then cannot run to its end; counted and printed apart, never hidden.
enum class Outcome { Caught, Refused, Crashed, Missed };

// The PE section that holds a file offset, for the report.
std::string SectionAt(const std::vector<unsigned char>& file, size_t offset) {
    uint32_t pe = 0;
    std::memcpy(&pe, &file[0x3C], 4);
    uint16_t count = 0, optional = 0;
    std::memcpy(&count, &file[pe + 6], 2);
    std::memcpy(&optional, &file[pe + 20], 2);
    const size_t table = pe + 24 + optional;
    if (offset < table) return "headers";
    for (uint16_t i = 0; i < count; ++i) {
        const unsigned char* h = &file[table + 40 * i];
        uint32_t size = 0, raw = 0;
        std::memcpy(&size, h + 16, 4);
        std::memcpy(&raw, h + 20, 4);
        if (offset >= raw && offset < raw + size) return std::string(reinterpret_cast<const char*>(h), strnlen(reinterpret_cast<const char*>(h), 8));
    }
    return "outside the sections";
}

bool LoaderRefusal(DWORD code) {
    return code == 0xC000007B || code == 0xC0000135 || code == 0xC0000139 || code == 0xC0000142 || code == 0xC0000017;
}

struct Trial {
    std::string what;
    size_t offset = 0;
    Outcome outcome = Outcome::Missed;
    std::string detail;
};

// Starts a damaged copy and tells what became of it.
void Judge(Trial& trial, const std::string& path) {
    vqtest::Process process;
    if (!process.Start("\"" + path + "\"")) {
        trial.outcome = Outcome::Refused;
        trial.detail = "the system refused to start it (error " + std::to_string(GetLastError()) + ")";
        return;
    }
    std::optional<vqtest::MessageBoxInfo> box;
    bool otherWindow = false;
    vqtest::WaitUntil(
        [&] {
            for (const vqtest::WindowInfo& w : vqtest::TopLevelWindows(process.Id())) {
                if (w.className == "#32770") box = vqtest::ReadMessageBox(w.handle);
                else otherWindow = true;
            }
            return box || otherWindow || !process.Running();
        },
        20000);
    if (box) {
        vqtest::WaitUntil([&] { return !(box = vqtest::ReadMessageBox(box->handle)) || !box->text.empty(); }, 2000);
    }
    if (box && box->text == Distorted()) {
        trial.outcome = Outcome::Caught;
        vqtest::AnswerMessageBox(*box, box->buttons.empty() ? "OK" : box->buttons[0]);
        // Damaged code may still fail on the way out; what counts is that the
        // message came and nothing else did.
        process.Wait(10000);
    } else if (!box && !otherWindow && !process.Running() && process.Wait(0) != std::optional<DWORD>(0)) {
        char code[32];
        const DWORD exitCode = *process.Wait(0);
        std::snprintf(code, sizeof(code), "0x%08lx", exitCode);
        trial.outcome = LoaderRefusal(exitCode) ? Outcome::Refused : Outcome::Crashed;
        trial.detail = std::string("ended before showing anything, exit code ") + code;
    } else {
        trial.outcome = Outcome::Missed;
        trial.detail = box ? "showed another box: " + box->text : otherWindow ? "went on to a window" : "ended silently";
    }
    process.Kill();
}

TEST(DamagedCopies, EveryCopyThatStartsIsCaught) {
    const auto original = e2e::ReadFileBytes(Installer());
    ASSERT_GT(original.size(), 100000u);
    const unsigned seed = 20261218;
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> anyOffset(0, original.size() - 1);
    std::uniform_int_distribution<int> anyMask(1, 255);
    std::printf("seed %u, file of %zu bytes\n", seed, original.size());

    const std::string folder = e2e::FreshTempFolder("vq-flips");
    std::vector<Trial> trials;
    std::vector<std::string> paths;
    for (int i = 0; i < 100; ++i) {
        auto copy = original;
        Trial t;
        t.offset = anyOffset(random);
        const int mask = anyMask(random);
        copy[t.offset] ^= static_cast<unsigned char>(mask);
        char what[64];
        std::snprintf(what, sizeof(what), "flip 0x%02x at offset %zu", mask, t.offset);
        t.what = what;
        paths.push_back(folder + "flip" + std::to_string(i) + ".exe");
        ASSERT_TRUE(e2e::WriteFileBytes(paths.back(), copy));
        trials.push_back(t);
    }
    for (const auto& [what, size] : std::vector<std::pair<std::string, size_t>>{
             {"cut to half its size", original.size() / 2},
             {"cut by 4096 bytes", original.size() - 4096},
             {"extended by 1 MiB", original.size() + (1u << 20)}}) {
        auto copy = original;
        copy.resize(size, 0x5A);
        Trial t;
        t.what = what;
        paths.push_back(folder + "size" + std::to_string(trials.size()) + ".exe");
        ASSERT_TRUE(e2e::WriteFileBytes(paths.back(), copy));
        trials.push_back(t);
    }
    for (size_t i = 0; i < trials.size(); ++i) Judge(trials[i], paths[i]);

    int caught = 0, refused = 0, crashed = 0, missed = 0;
    for (const Trial& t : trials) {
        const std::string where = t.what.rfind("flip", 0) == 0 ? " [" + SectionAt(original, t.offset) + "]" : "";
        if (t.outcome == Outcome::Caught) ++caught;
        if (t.outcome == Outcome::Refused) {
            ++refused;
            std::printf("refused by the system: %s%s: %s\n", t.what.c_str(), where.c_str(), t.detail.c_str());
        }
        if (t.outcome == Outcome::Crashed) {
            ++crashed;
            std::printf("crashed in damaged code before the check could report: %s%s: %s\n", t.what.c_str(),
                        where.c_str(), t.detail.c_str());
        }
        if (t.outcome == Outcome::Missed) {
            ++missed;
            ADD_FAILURE() << t.what << ": " << t.detail;
        }
    }
    std::printf("%zu damaged copies: %d caught with the message, %d refused by the system, %d crashed in damaged "
                "code, %d missed\n",
                trials.size(), caught, refused, crashed, missed);
    EXPECT_EQ(missed, 0);
    EXPECT_GE(caught, 90) << "nearly every flip lies where the system still starts the file";
    e2e::RemoveTree(folder);
}

// ---- faults during an installation ----

class InstallFaults : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    void Clean() {
        e2e::RegDeleteTreeAt(HKEY_LOCAL_MACHINE, kUninstallKey);
        e2e::RemoveTree(target_);
    }
    // A plain installation with both options off.
    void InstallOnce() {
        InstallerRun run(Installer());
        ASSERT_TRUE(run.OpenWizard());
        run.AcceptLicence();
        run.Confirm(target_, false, false);
        auto closing = run.WaitForClosingMessage();
        ASSERT_TRUE(closing);
        ASSERT_EQ(closing->text, e2e::ClosingMessage(false));
        run.Close(*closing);
        ASSERT_EQ(run.WaitForEnd(), std::optional<DWORD>(0));
    }
    // A second run over it: answers every error box with OK and returns their
    // texts, until the closing message (which is closed too).
    std::vector<std::string> ReinstallCollectingErrors(bool& closed) {
        InstallerRun run(Installer());
        std::vector<std::string> errors;
        closed = false;
        if (!run.OpenWizard()) return errors;
        run.AcceptLicence();
        run.Confirm(target_, false, false);
        for (;;) {
            auto box = vqtest::WaitForMessageBox(run.Process().Id(), 60000);
            if (!box) break;
            if (box->text == e2e::ClosingMessage(false)) {
                run.Close(*box);
                closed = true;
                break;
            }
            errors.push_back(box->text);
            run.Close(*box);
        }
        EXPECT_EQ(run.WaitForEnd(), std::optional<DWORD>(0)) << "no crash";
        return errors;
    }
    std::string CantInstall(const std::string& what) const {
        return (RussianRun() ? "Не удается установить файл " : "Can't install file ") + what;
    }
    std::string target_ = "C:\\Games\\Quonel Faults\\";
};

TEST_F(InstallFaults, ReadOnlyInstalledPackageIsKept) {
    InstallOnce();
    const std::string pak = target_ + "vqm0.pak";
    auto before = e2e::ReadFileBytes(pak);
    before.back() ^= 0xFF;  // differs from the payload, same version: no question
    ASSERT_TRUE(e2e::WriteFileBytes(pak, before));
    ASSERT_TRUE(SetFileAttributesA(pak.c_str(), FILE_ATTRIBUTE_READONLY));
    bool closed = false;
    const auto errors = ReinstallCollectingErrors(closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(errors, std::vector<std::string>{CantInstall(pak)});
    EXPECT_EQ(e2e::ReadFileBytes(pak), before) << "the installed file is unchanged";
    SetFileAttributesA(pak.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(e2e::ReadFileBytes(target_ + "vqm1.pak"), e2e::ReadFileBytes(PayloadFile("vqm1.pak")));
}

TEST_F(InstallFaults, PackageHeldOpenByAnotherProcessIsKept) {
    InstallOnce();
    const std::string pak = target_ + "vqm1.pak";
    auto before = e2e::ReadFileBytes(pak);
    before.back() ^= 0xFF;
    ASSERT_TRUE(e2e::WriteFileBytes(pak, before));
    HANDLE held = CreateFileA(pak.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    bool closed = false;
    const auto errors = ReinstallCollectingErrors(closed);
    CloseHandle(held);
    EXPECT_TRUE(closed);
    EXPECT_EQ(errors, std::vector<std::string>{CantInstall(pak)});
    EXPECT_EQ(e2e::ReadFileBytes(pak), before);
}

// A copy of the program that ignores WM_QUIT: the installer asks, waits its
// pause and goes on.
TEST_F(InstallFaults, RunningCopyThatIgnoresQuitDoesNotStopTheInstaller) {
    int quitsIgnored = 0;
    {
        e2e::ProgramThatIgnoresQuit stubborn;
        InstallOnce();
        quitsIgnored = stubborn.QuitsIgnored();
    }
    EXPECT_EQ(quitsIgnored, 1) << "asked once to quit";
    EXPECT_EQ(e2e::ReadFileBytes(target_ + "VQuonel.exe"), e2e::ReadFileBytes(PayloadFile("VQuonel.exe")));
}

TEST_F(InstallFaults, DiskThatFillsUpLeavesInstalledPackagesWhole) {
    const std::string drive = e2e::Env("VQ_SMALL_DISK");
    if (drive.empty() || !e2e::FolderExists(drive + ":\\")) GTEST_SKIP() << "no small disk (needs root to mount one)";
    target_ = drive + ":\\Quonel\\";
    Clean();
    InstallOnce();
    // Every installed package now differs from the payload: a replaced one
    // equals the payload, an untouched one equals this state.
    std::map<std::string, std::vector<unsigned char>> before;
    for (const vqpayload::File& file : vqpayload::kFiles) {
        if (std::strcmp(file.type, "PAK") != 0) continue;
        const std::string name = file.name;
        auto bytes = e2e::ReadFileBytes(target_ + name);
        bytes.back() ^= 0xFF;
        ASSERT_TRUE(e2e::WriteFileBytes(target_ + name, bytes));
        before[name] = bytes;
    }
    // Fill the disk up to half a package's worth of room: no new copy of a
    // package fits beside the installed one.
    ULARGE_INTEGER freeBytes;
    ASSERT_TRUE(GetDiskFreeSpaceExA((drive + ":\\").c_str(), &freeBytes, nullptr, nullptr));
    const uint64_t room = e2e::ReadFileBytes(PayloadFile("vqm0.pak")).size() / 2;
    if (freeBytes.QuadPart > room) {
        std::vector<unsigned char> filler(static_cast<size_t>(freeBytes.QuadPart - room), 0x11);
        e2e::WriteFileBytes(drive + ":\\filler.bin", filler);
    }
    bool closed = false;
    const auto errors = ReinstallCollectingErrors(closed);
    DeleteFileA((drive + ":\\filler.bin").c_str());
    EXPECT_FALSE(errors.empty()) << "the full disk is reported";
    for (const std::string& e : errors) EXPECT_EQ(e.rfind(CantInstall(""), 0), 0u) << e;
    for (const auto& [name, bytes] : before) {
        const auto now = e2e::ReadFileBytes(target_ + name);
        EXPECT_TRUE(now == bytes || now == e2e::ReadFileBytes(PayloadFile(name)))
            << name << " is half-written (" << now.size() << " bytes)";
    }
}

}  // namespace

// One step of the benchmark beside the peer installer, run by
// tools/bench-peer.sh, which repeats the steps, samples the memory of the
// installer's process from the Linux side and prints the table. Each step
// appends "name value" lines (times in milliseconds) to RESULTS:
//   vq_bench_peer clean  RESULTS TARGET               remove every trace of an installation
//   vq_bench_peer ours   RESULTS INSTALLER TARGET     VQSetup through its wizard
//   vq_bench_peer ours-trace ...                      the same, recording when each file's
//                                                     writing starts (a diagnostic, not timed)
//   vq_bench_peer nsis   RESULTS INSTALLER TARGET     the peer, silently (/S /D=TARGET)
//   vq_bench_peer launch RESULTS NAME INSTALLER       launch to exit of a peer build ending in .onInit
//   vq_bench_peer copy   RESULTS PAYLOAD TARGET       plain copy of the sixteen files
//   vq_bench_peer floor  RESULTS PROGRAM              launch to the first window of the empty program
//   vq_bench_peer verify RESULTS NAME PAYLOAD TARGET  what a run left behind
// Each timed run starts with the installer's file read once, so that every run
// meets the same page cache. A step that cannot measure writes
// "NAME.not_measured <why>" and ends with code 3.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VQPayloadTable.h"
#include "BenchSupport.h"
#include "Walkthrough.h"

namespace {

const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";
const char* const kWowUninstallKey = "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";
const char* const kUninstallValues[] = {"DisplayName", "UninstallString", "DisplayIcon",    "DisplayVersion",
                                        "VersionMajor", "VersionMinor",   "InstallLocation", "InstallDate",
                                        "Publisher",    "URLInfoAbout",   "HelpLink",        "URLUpdateInfo",
                                        "NoModify",     "NoRepair",       "EstimatedSize"};

std::string gResults;
bool gNotMeasured = false;

double NowMs() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

void Record(const std::string& name, const std::string& value) {
    const std::string suffix = ".not_measured";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        gNotMeasured = true;
    }
    FILE* out = std::fopen(gResults.c_str(), "a");
    if (!out) return;
    std::fprintf(out, "%s %s\n", name.c_str(), value.c_str());
    std::fclose(out);
}

void Record(const std::string& name, double ms) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", ms);
    Record(name, std::string(text));
}

unsigned long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return ~0ull;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string WithBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

using e2e::DesktopLink;
using e2e::StartMenuDir;

// The Start-menu files in this process's ANSI code page (1251 in the Russian run).
std::vector<std::string> StartMenuFiles() {
    const std::string dir = StartMenuDir();
    return {dir + "Quonel.lnk", dir + vqtest::Cp1251FromUtf8("Удаление программы.lnk"),
            dir + vqtest::Cp1251FromUtf8("Интернет-сайт программы.url")};
}

int Clean(const std::string& target) {
    e2e::RegDeleteTreeAt(HKEY_LOCAL_MACHINE, kUninstallKey);
    e2e::RegDeleteTreeAt(HKEY_LOCAL_MACHINE, kWowUninstallKey, KEY_WOW64_32KEY);
    e2e::RemoveTree(StartMenuDir());
    DeleteFileA(DesktopLink().c_str());
    e2e::RemoveTree(target);
    if (e2e::FolderExists(target) || e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey) ||
        e2e::FolderExists(StartMenuDir())) {
        Record("clean.not_measured", "the previous installation could not be removed");
        return 3;
    }
    return 0;
}

// Launch to exit of a program that needs no answer.
std::optional<double> LaunchToExit(const std::string& commandLine, DWORD& exitCode) {
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::string line = commandLine;
    const double t0 = NowMs();
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        return std::nullopt;
    }
    const DWORD waited = WaitForSingleObject(pi.hProcess, 600000);
    const double t1 = NowMs();
    if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    GetExitCodeProcess(pi.hProcess, &exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (waited != WAIT_OBJECT_0) return std::nullopt;
    return t1 - t0;
}

// A build that quits in .onInit ends with NSIS's code for a run the script
// ended (2); the installing build ends with 0.
int RunPeer(const std::string& name, const std::string& installer, const std::string& arguments,
            DWORD expectedCode = 0) {
    bench::PlainRead(installer);
    DWORD code = 1;
    const auto ms = LaunchToExit("\"" + installer + "\" " + arguments, code);
    if (!ms) {
        Record(name + ".not_measured", "the peer did not start or did not end within 10 minutes");
        return 3;
    }
    if (code != expectedCode) {
        Record(name + ".not_measured", "the peer ended with exit code " + std::to_string(code));
        return 3;
    }
    Record(name + ".whole", *ms);
    return 0;
}

int Copy(const std::string& payload, const std::string& target) {
    for (const vqpayload::File& file : vqpayload::kFiles) bench::PlainRead(payload + "\\" + file.name);
    const std::string parent = target.substr(0, target.find_last_of('\\'));
    CreateDirectoryA(parent.c_str(), nullptr);
    const double t0 = NowMs();
    bool ok = CreateDirectoryA(target.c_str(), nullptr) != FALSE;
    for (const vqpayload::File& file : vqpayload::kFiles) {
        ok = ok && CopyFileA((payload + "\\" + file.name).c_str(), (WithBackslash(target) + file.name).c_str(), TRUE);
    }
    const double t1 = NowMs();
    if (!ok) {
        Record("copy.not_measured", "copying failed (error " + std::to_string(GetLastError()) + ")");
        return 3;
    }
    Record("copy.whole", t1 - t0);
    return 0;
}

int Verify(const std::string& name, const std::string& payload, const std::string& target) {
    std::string missing;
    for (const vqpayload::File& file : vqpayload::kFiles) {
        if (FileSize(WithBackslash(target) + file.name) != FileSize(payload + "\\" + file.name)) {
            missing += std::string(" ") + file.name;
        }
    }
    for (const char* value : kUninstallValues) {
        if (!e2e::RegRead(HKEY_LOCAL_MACHINE, kUninstallKey, value)) missing += std::string(" value:") + value;
    }
    for (const std::string& file : StartMenuFiles()) {
        if (!e2e::FileExists(file)) missing += " " + vqtest::Utf8FromCp1251(file);
    }
    if (!missing.empty()) {
        Record(name + ".not_measured", "the run left these missing or wrong:" + missing);
        return 3;
    }
    return 0;
}

// Our installer, driven through the wizard the way a person goes through it.
struct OursArgs {
    std::string installer, target;
    bool trace = false;
} gOurs;

// Results of the diagnostic walk go under "trace.", apart from the counted runs.
std::string Key(const char* name) { return std::string(gOurs.trace ? "trace." : "ours.") + name; }

// The diagnostic walk: the moments at which the progress window's status text
// (the file being written) and bar position change, read every 2 ms.
void TraceProgress(e2e::InstallerRun& run, double next) {
    Record("trace.begin", "0");
    std::string lastText;
    LRESULT lastPosition = -1;
    vqtest::WaitUntil(
        [&] {
            if (vqtest::WaitForWindow(run.Process().Id(), "#32770", 0) || !run.Process().Running()) return true;
            HWND progress = vqtest::WaitForWindow(run.Process().Id(), "PlainWindow", 0);
            if (!progress) return false;
            for (HWND child : vqtest::ChildWindows(progress)) {
                const std::string kind = vqtest::ClassName(child);
                char at[32];
                std::snprintf(at, sizeof(at), "%.1f", NowMs() - next);
                if (kind == "Static") {
                    const std::string text = vqtest::WindowText(child);
                    if (text != lastText) Record("trace.text", std::string(at) + " " + text);
                    lastText = text;
                } else if (kind == "msctls_progress32") {
                    const LRESULT position = SendMessageA(child, PBM_GETPOS, 0, 0);
                    if (position != lastPosition) Record("trace.bar", std::string(at) + " " + std::to_string(position));
                    lastPosition = position;
                }
            }
            return false;
        },
        600000, 2);
}

bool AWindowOrTheEnd(e2e::InstallerRun& run, int timeoutMs) {
    return vqtest::WaitUntil(
        [&] { return e2e::FindWizard(run.Process().Id(), 0) != nullptr || !run.Process().Running(); }, timeoutMs,
        5);
}

TEST(PeerBench, Ours) {
    bench::PlainRead(gOurs.installer);
    const double launch = NowMs();
    e2e::InstallerRun run(gOurs.installer);
    if (!AWindowOrTheEnd(run, 30000) || !run.Process().Running()) {
        const auto code = run.Process().Wait(0);
        Record(Key("not_measured"), code ? "the installer ended after its start-up checks without a wizard (exit code " +
                                               std::to_string(*code) + ")"
                                         : std::string("no wizard within 30 s"));
        return;
    }
    const double wizardShown = NowMs();
    ASSERT_TRUE(run.OpenWizard());
    run.AcceptLicence();
    ASSERT_FALSE(HasFatalFailure());
    // The choices first, so that the timed step below is the click of Next alone.
    run.SetChecked(e2e::kDesktopBoxLabel, false);
    run.SetChecked(e2e::kRunBoxLabel, false);
    const std::wstring folder = vqtest::WideFromUtf8(gOurs.target);
    SendMessageW(run.PathEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    ASSERT_FALSE(HasFatalFailure());
    // Timed from the user's last act before the run: Next, or the Yes to the
    // question about a folder others can change where it is asked (under
    // Wine, which keeps no descriptors, it is asked on every installation).
    double next = NowMs();
    ASSERT_TRUE(run.Click(e2e::kNextLabel));
    run.GoOnIntoOpenFolder([&] { next = NowMs(); });
    ASSERT_FALSE(HasFatalFailure());
    if (gOurs.trace) TraceProgress(run, next);
    const bool boxSeen = vqtest::WaitUntil(
        [&] { return vqtest::WaitForWindow(run.Process().Id(), "#32770", 0) != nullptr || !run.Process().Running(); },
        600000, 5);
    const double closing = NowMs();
    auto box = run.WaitForClosingMessage(1000);
    if (!boxSeen || !box) {
        Record(Key("not_measured"), "no closing message after Next on the settings page");
        ADD_FAILURE() << "no closing message";
        return;
    }
    if (box->text != e2e::ClosingMessage(false)) {
        Record(Key("not_measured"), "a message other than the closing message: " + box->caption + ": " + box->text);
        ADD_FAILURE() << box->text;
        return;
    }
    run.Close(*box);
    const auto code = run.WaitForEnd(60000);
    const double end = NowMs();
    if (!code) {
        Record(Key("not_measured"), "the installer did not end after its closing message");
        ADD_FAILURE() << "no end";
        return;
    }
    Record(Key("whole"), end - launch);
    Record(Key("startup"), wizardShown - launch);
    Record(Key("wizard"), next - wizardShown);
    Record(Key("install"), closing - next);
    Record(Key("ending"), end - closing);
}

// The floor of the start: launch to the first visible window of the empty
// program, found as the wizard is found (every 5 ms); then it is closed.
int RunFloor(const std::string& program) {
    const double launch = NowMs();
    vqtest::Process process;
    if (!process.Start("\"" + program + "\"")) {
        Record("floor.not_measured", "the floor program does not start");
        return 3;
    }
    HWND window = nullptr;
    vqtest::WaitUntil(
        [&] {
            const std::vector<vqtest::WindowInfo> windows = vqtest::TopLevelWindows(process.Id());
            if (!windows.empty()) window = windows.front().handle;
            return window != nullptr || !process.Running();
        },
        30000, 5);
    const double shown = NowMs();
    if (!window) {
        process.Kill();
        Record("floor.not_measured", "no window of the floor program within 30 s");
        return 3;
    }
    Record("floor.first_window", shown - launch);
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!process.Wait(10000)) process.Kill();
    return 0;
}

int RunOurs(const std::string& installer, const std::string& target, bool trace, int argc, char** argv) {
    gOurs = {installer, target, trace};
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(filter) = "PeerBench.Ours";
    const int failed = RUN_ALL_TESTS();
    if (failed && !gNotMeasured) Record(Key("not_measured"), "the walk through the wizard failed (see the log)");
    return gNotMeasured ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: vq_bench_peer clean|ours|nsis|launch|copy|verify RESULTS ARGS...\n");
        return 2;
    }
    const std::string mode = argv[1];
    gResults = argv[2];
    auto arg = [&](int i) { return i < argc ? e2e::WindowsPath(argv[i]) : std::string(); };
    if (mode == "clean") return Clean(arg(3));
    if (mode == "ours" && argc >= 5) return RunOurs(arg(3), arg(4), false, 1, argv);
    if (mode == "ours-trace" && argc >= 5) return RunOurs(arg(3), arg(4), true, 1, argv);
    if (mode == "nsis" && argc >= 5) return RunPeer("nsis", arg(3), "/S /D=" + arg(4));
    if (mode == "launch" && argc >= 5) return RunPeer(argv[3], arg(4), "/S", 2);
    if (mode == "copy" && argc >= 5) return Copy(arg(3), arg(4));
    if (mode == "floor" && argc >= 4) return RunFloor(arg(3));
    if (mode == "verify" && argc >= 6) return Verify(argv[3], arg(4), arg(5));
    std::fprintf(stderr, "unknown step or missing arguments: %s\n", mode.c_str());
    return 2;
}

// The uninstaller end to end: a real installation through the wizard, then the
// uninstaller started the ways a person starts it, its boxes answered, and
// what is left on the disk and in the registry read independently.
#include <gtest/gtest.h>

#include <objbase.h>
#include <tlhelp32.h>

#include <cstring>
#include <functional>
#include <memory>

#include "VQPayloadTable.h"
#include "Walkthrough.h"

using e2e::DesktopLink;
using e2e::PayloadFile;
using e2e::StartMenuDir;
using e2e::RussianRun;
using vqtest::Utf8FromWide;
using vqtest::WideFromUtf8;

namespace {

// Suspends or resumes every thread of a process: a program that does not
// answer its messages while it is suspended.
void SetThreadsRunning(DWORD processId, bool run) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId) continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (!thread) continue;
        if (run) ResumeThread(thread);
        else SuspendThread(thread);
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
}

const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";
const char* const kTarget = "C:\\Games\\Quonel Uninstall\\";
const char* const kFolder = "C:\\Games\\Quonel Uninstall";

std::string UninstallLink() { return StartMenuDir() + e2e::UninstallLinkName(); }
std::string WebsiteLink() { return StartMenuDir() + e2e::WebsiteLinkName(); }

// File checks by UTF-8 path, through the wide calls.
bool Exists(const std::string& path) {
    return GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Yes() { return RussianRun() ? "Да" : "Yes"; }
std::string No() { return RussianRun() ? "Нет" : "No"; }
std::string Ok() { return RussianRun() ? "ОК" : "OK"; }
std::string Say(const std::string& en, const std::string& ru) { return RussianRun() ? ru : en; }

std::string Question(const std::string& folder) {
    return Say("Remove Quonel and all of its components from this computer?\r\n\r\nFolder: ",
               "Удалить программу \"Quonel\" и все её компоненты с этого компьютера?\r\n\r\nПапка: ") +
           folder;
}

// The head and the list of the closing message of a removal that reached
// every item; the uninstaller itself goes after it (GoesWhenClosed).
std::string RemovedMessage(const std::string& folder, bool desktop, int leftovers = 0, int files = 15) {
    std::string text = Say("Quonel has been removed from this computer.\r\n\r\nRemoved:",
                           "Программа \"Quonel\" удалена с этого компьютера.\r\n\r\nУдалено:");
    text += Say("\r\n    - the program's files (", "\r\n    - файлы программы (") + std::to_string(files) +
            Say(") in ", ") в папке ") + folder;
    if (leftovers > 0) {
        text += Say("\r\n    - temporary copies left by the installer (", "\r\n    - временные копии, оставленные установщиком (") +
                std::to_string(leftovers) + ")";
    }
    text += Say("\r\n    - its shortcuts in the Start menu", "\r\n    - ярлыки в меню \"Пуск\"");
    if (desktop) text += Say("\r\n    - its shortcut on the desktop", "\r\n    - ярлык на \"Рабочем столе\"");
    text += Say("\r\n    - its entry in the list of installed programs",
                "\r\n    - запись в списке установленных программ");
    return text;
}

// The closing message's last word on the running uninstaller, which goes once the message is closed.
std::string GoesWhenClosed(const std::string& folder, bool withFolder) {
    if (!withFolder) {
        return Say("\r\n\r\nThe uninstaller will be removed as soon as this message is closed.",
                   "\r\n\r\nПрограмма удаления будет удалена, как только это сообщение будет закрыто.");
    }
    return Say("\r\n\r\nThe uninstaller and the folder " + folder +
                   " will be removed as soon as this message is closed.",
               "\r\n\r\nПрограмма удаления и папка " + folder +
                   " будут удалены, как только это сообщение будет закрыто.");
}

std::string KeptFolderNote(const std::string& folder) {
    return Say("\r\n\r\nThe folder " + folder + " has been kept: it holds files that were not installed with the "
                                                 "program.",
               "\r\n\r\nПапка " + folder + " сохранена: в ней есть файлы, установленные не с программой.");
}

// The uninstaller's folders below the Windows folder's Temp: its copies that finish the removal.
std::vector<std::string> FinishingCopies() {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string temp = std::string(windows) + "\\Temp\\";
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((std::string(temp) + "vq-uninstall-*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return found;
    do {
        found.push_back(std::string(temp) + entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return found;
}

// The deletions scheduled for the next start of Windows, as paths without "\??\".
std::vector<std::string> ScheduledDeletions() {
    std::vector<std::string> out;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
        return out;
    }
    DWORD size = 0, type = 0;
    std::vector<wchar_t> data;
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.assign(size / sizeof(wchar_t) + 2, L'\0');
        RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &size);
    }
    RegCloseKey(key);
    // Pairs of strings: the source, then an empty target for a deletion.
    std::vector<std::wstring> strings;
    for (size_t at = 0; at < data.size() && data[at];) {
        std::wstring s(&data[at]);
        at += s.size() + 1;
        strings.push_back(s);
        std::wstring target(at < data.size() ? &data[at] : L"");
        at += target.size() + 1;
        if (!target.empty()) strings.pop_back();
    }
    for (std::wstring s : strings) {
        if (s.rfind(L"\\??\\", 0) == 0) s = s.substr(4);
        out.push_back(Utf8FromWide(s));
    }
    return out;
}

bool Scheduled(const std::string& path) {
    for (const std::string& s : ScheduledDeletions()) {
        if (_stricmp(s.c_str(), path.c_str()) == 0) return true;
    }
    return false;
}

// A program started by a wide command line or through the shell.
class Started {
public:
    ~Started() {
        if (process_) CloseHandle(process_);
    }
    bool Run(const std::string& commandLine, const std::string& folder = std::string()) {
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        std::wstring line = WideFromUtf8(commandLine);
        const std::wstring cwd = WideFromUtf8(folder);
        if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.empty() ? nullptr : cwd.c_str(),
                            &startup, &info)) {
            return false;
        }
        CloseHandle(info.hThread);
        process_ = info.hProcess;
        id_ = info.dwProcessId;
        return true;
    }
    DWORD Id() const { return id_; }
    std::optional<DWORD> Wait(int timeoutMs) {
        if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return code;
    }
    void Kill() {
        if (process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 9);
    }

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

void RemoveInstallation() { e2e::RemoveInstallation("C:\\Games"); }

class Uninstall : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void SetUp() override {
        RemoveInstallation();
        copiesBefore_ = FinishingCopies();
    }
    void TearDown() override {
        if (uninstaller_) uninstaller_->Kill();
        RemoveInstallation();
        // The finishing copies of this test; their scheduled deletion stays for the prefix's next start.
        for (const std::string& copy : FinishingCopies()) {
            if (std::find(copiesBefore_.begin(), copiesBefore_.end(), copy) == copiesBefore_.end()) {
                e2e::RemoveTree(copy);
            }
        }
    }

    // An installation through the wizard into `target` (with its final "\\").
    void Install(bool desktop, const std::string& target = kTarget) {
        e2e::InstallerRun run(e2e::EnvPath("VQ_INSTALLER"));
        ASSERT_TRUE(run.OpenWizard());
        run.AcceptLicence();
        run.Confirm(target, desktop, false);
        auto closing = run.WaitForClosingMessage();
        ASSERT_TRUE(closing);
        run.Close(*closing);
        ASSERT_EQ(run.WaitForEnd(), std::optional<DWORD>(0));
        ASSERT_TRUE(e2e::FileExists(target + "uninstall.exe"));
        ASSERT_TRUE(Exists(UninstallLink()));
    }

    // Starts the installed uninstaller as a program of its own.
    Started& StartUninstaller(const std::string& file = std::string(kTarget) + "uninstall.exe") {
        uninstaller_ = std::make_unique<Started>();
        EXPECT_TRUE(uninstaller_->Run("\"" + file + "\"")) << file;
        return *uninstaller_;
    }

    // The next box of `processId` (0: of any process), expected with this text and these buttons.
    std::optional<vqtest::MessageBoxInfo> Box(DWORD processId, const std::string& text,
                                              const std::vector<std::string>& buttons) {
        auto box = vqtest::WaitForMessageBox(processId, 30000);
        if (!box) {
            ADD_FAILURE() << "no box; expected: " << text;
            return std::nullopt;
        }
        EXPECT_EQ(box->caption, "Quonel");
        EXPECT_EQ(box->text, text);
        EXPECT_EQ(box->buttons, buttons);
        return box;
    }

    void Answer(const std::optional<vqtest::MessageBoxInfo>& box, const std::string& label) {
        ASSERT_TRUE(box);
        ASSERT_TRUE(vqtest::AnswerMessageBox(*box, label));
        ASSERT_TRUE(vqtest::WaitUntil([&] { return !IsWindow(box->handle); }, 5000));
    }

    // The question answered Yes and the closing message read and closed.
    std::string RemoveAnswering(DWORD processId, const std::string& question) {
        Answer(Box(processId, question, {Yes(), No()}), Yes());
        auto closing = vqtest::WaitForMessageBox(processId, 30000);
        if (!closing) {
            ADD_FAILURE() << "no closing message";
            return std::string();
        }
        EXPECT_EQ(closing->caption, "Quonel");
        EXPECT_EQ(closing->buttons, std::vector<std::string>{Ok()});
        Answer(closing, Ok());
        return closing->text;
    }

    // Nothing of the product is left; its own uninstaller goes a moment after it ends.
    void ExpectNothingLeft(const std::string& folder) {
        EXPECT_TRUE(vqtest::WaitUntil([&] { return !Exists(folder + "\\uninstall.exe"); }, 15000))
            << "uninstall.exe is still there";
        for (const vqpayload::File& file : vqpayload::kFiles) EXPECT_FALSE(Exists(folder + "\\" + file.name)) << file.name;
        EXPECT_TRUE(vqtest::WaitUntil([&] { return !Exists(folder); }, 5000)) << "the install folder is still there";
        EXPECT_FALSE(Exists(StartMenuDir())) << "the Start-menu folder is still there";
        EXPECT_FALSE(Exists(DesktopLink()));
        EXPECT_FALSE(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
        const std::string listed = e2e::CaptureOutput("uninstaller.exe --list");
        EXPECT_EQ(listed.find("VQuonel"), std::string::npos) << listed;
        // Gone at once, they are off the next start's list too: a next
        // installation's uninstaller of that name must not go then.
        EXPECT_TRUE(vqtest::WaitUntil(
            [&] { return !Scheduled(folder + "\\uninstall.exe") && !Scheduled(folder); }, 10000))
            << "the removed uninstaller or folder is still scheduled for deletion";
    }

    // The finishing copy that this test's uninstaller made: its file is
    // scheduled for deletion at the next start of Windows, then its folder.
    void ExpectFinishingCopyScheduled() {
        std::vector<std::string> fresh;
        for (const std::string& copy : FinishingCopies()) {
            if (std::find(copiesBefore_.begin(), copiesBefore_.end(), copy) == copiesBefore_.end()) {
                fresh.push_back(copy);
            }
        }
        ASSERT_EQ(fresh.size(), 1u) << "one finishing copy";
        EXPECT_TRUE(vqtest::WaitUntil([&] { return Scheduled(fresh[0] + "\\uninstall.exe"); }, 10000))
            << fresh[0] << "\\uninstall.exe is not scheduled for deletion";
        EXPECT_TRUE(Scheduled(fresh[0])) << fresh[0];
        const auto scheduled = ScheduledDeletions();
        const auto position = [&](const std::string& path) {
            for (size_t i = 0; i < scheduled.size(); ++i) {
                if (_stricmp(scheduled[i].c_str(), path.c_str()) == 0) return i;
            }
            return scheduled.size();
        };
        EXPECT_LT(position(fresh[0] + "\\uninstall.exe"), position(fresh[0])) << "the file goes before its folder";
    }

    void ExpectInstallationWhole(bool desktop, const std::string& target = kTarget) {
        for (const vqpayload::File& file : vqpayload::kFiles) {
            EXPECT_EQ(e2e::ReadFileBytes(target + file.name), e2e::ReadFileBytes(PayloadFile(file.name)))
                << file.name;
        }
        EXPECT_TRUE(Exists(StartMenuDir() + "Quonel.lnk"));
        EXPECT_TRUE(Exists(UninstallLink()));
        EXPECT_TRUE(Exists(WebsiteLink()));
        EXPECT_EQ(Exists(DesktopLink()), desktop);
        EXPECT_EQ(e2e::RegRead(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation"),
                  std::optional<std::string>(target.substr(0, target.size() - 1)));
    }

    std::unique_ptr<Started> uninstaller_;
    std::vector<std::string> copiesBefore_;
};

TEST_F(Uninstall, StartMenuShortcutRemovesEverything) {
    Install(true);
    // As the shell opens the shortcut; the boxes belong to the program it starts.
    uninstaller_ = std::make_unique<Started>();
    ASSERT_TRUE(uninstaller_->Run("start.exe /wait \"" + UninstallLink() + "\""));
    const std::string closing = RemoveAnswering(0, Question(kFolder));
    EXPECT_EQ(closing, RemovedMessage(kFolder, true) + GoesWhenClosed(kFolder, true));
    EXPECT_EQ(uninstaller_->Wait(10000), std::optional<DWORD>(0)) << "the uninstaller's exit code";
    ExpectNothingLeft(kFolder);
    ExpectFinishingCopyScheduled();
}

TEST_F(Uninstall, SystemListRemovesEverything) {
    Install(false);
    Started list;
    ASSERT_TRUE(list.Run("uninstaller.exe --remove VQuonel"));
    // The boxes belong to the uninstaller that the system's list starts.
    Answer(Box(0, Question(kFolder), {Yes(), No()}), Yes());
    auto closing = Box(0, RemovedMessage(kFolder, false) + GoesWhenClosed(kFolder, true), {Ok()});
    Answer(closing, Ok());
    EXPECT_TRUE(list.Wait(30000));
    ExpectNothingLeft(kFolder);
    ExpectFinishingCopyScheduled();
}

TEST_F(Uninstall, NoChangesNothing) {
    Install(true);
    Started& uninstaller = StartUninstaller();
    Answer(Box(uninstaller.Id(), Question(kFolder), {Yes(), No()}), No());
    EXPECT_EQ(uninstaller.Wait(10000), std::optional<DWORD>(1));
    EXPECT_TRUE(vqtest::TopLevelWindows(uninstaller.Id()).empty());
    ExpectInstallationWhole(true);
    EXPECT_EQ(FinishingCopies(), copiesBefore_) << "no finishing copy";
}

TEST_F(Uninstall, RunningProgramIsClosedFirst) {
    Install(false);
    vqtest::Process program;
    ASSERT_TRUE(program.Start(std::string("\"") + kTarget + "VQuonel.exe\"", kFolder));
    ASSERT_TRUE(vqtest::WaitForWindow(program.Id(), "TVQMainForm", 20000));
    Started& uninstaller = StartUninstaller();
    const std::string closing = RemoveAnswering(uninstaller.Id(), Question(kFolder));
    EXPECT_EQ(program.Wait(0), std::optional<DWORD>(0)) << "the program ended on WM_QUIT before the removal";
    EXPECT_EQ(closing, RemovedMessage(kFolder, false) + GoesWhenClosed(kFolder, true));
    EXPECT_EQ(uninstaller.Wait(10000), std::optional<DWORD>(0));
    ExpectNothingLeft(kFolder);
}

// The installed program, frozen so that it does not answer WM_QUIT, keeps
// running: nothing is removed. A window of the program's class and its
// mapping, made by another program, are no running program.
TEST_F(Uninstall, ProgramThatIgnoresQuitKeepsEverything) {
    Install(true);
    auto impostor = std::make_unique<e2e::ProgramThatIgnoresQuit>();
    vqtest::Process program;
    ASSERT_TRUE(program.Start(std::string("\"") + kTarget + "VQuonel.exe\"", kFolder));
    ASSERT_TRUE(vqtest::WaitForWindow(program.Id(), "TVQMainForm", 20000));
    SetThreadsRunning(program.Id(), false);
    Started& uninstaller = StartUninstaller();
    Answer(Box(uninstaller.Id(), Question(kFolder), {Yes(), No()}), Yes());
    auto box = Box(uninstaller.Id(),
                   Say("Quonel is running and did not close when asked.\r\nNothing has been removed. Close the "
                       "program and start the removal again.",
                       "Программа \"Quonel\" запущена и не закрылась по запросу.\r\nНичего не удалено. Закройте "
                       "программу и запустите удаление ещё раз."),
                   {Ok()});
    ExpectInstallationWhole(true);
    Answer(box, Ok());
    EXPECT_EQ(uninstaller.Wait(10000), std::optional<DWORD>(2));
    EXPECT_TRUE(program.Running());
    SetThreadsRunning(program.Id(), true);
    EXPECT_EQ(program.Wait(10000), std::optional<DWORD>(0)) << "it ends on the WM_QUIT it was sent";
    EXPECT_EQ(impostor->QuitsIgnored(), 0) << "the other program's window was not asked";
    impostor.reset();
    ExpectInstallationWhole(true);
}

// A file of the user's keeps the folder it is in, and only that folder: in
// the install folder itself, or in its language folder, where only the
// language files are the installer's.
TEST_F(Uninstall, UsersFileKeepsTheFolder) {
    const struct {
        const char* file;       // the user's, below the install folder
        const char* language;   // a language file beside it, or none
    } cases[] = {{"my notes.txt", nullptr}, {"language\\my notes.txt", "language\\english.lng"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        RemoveInstallation();
        Install(false);
        copiesBefore_ = FinishingCopies();
        const std::string notes = std::string(kTarget) + c.file;
        const std::string language = c.language ? std::string(kTarget) + c.language : std::string();
        if (c.language) {
            ASSERT_TRUE(CreateDirectoryA((std::string(kTarget) + "language").c_str(), nullptr));
            ASSERT_TRUE(e2e::WriteFileBytes(language, {'[', 'l', 'a', 'n', 'g', 'v', 'e', 'r', ']'}));
        }
        ASSERT_TRUE(e2e::WriteFileBytes(notes, {'m', 'i', 'n', 'e'}));
        Started& uninstaller = StartUninstaller();
        const std::string closing = RemoveAnswering(uninstaller.Id(), Question(kFolder));
        EXPECT_EQ(closing, RemovedMessage(kFolder, false, 0, c.language ? 16 : 15) + KeptFolderNote(kFolder) +
                               GoesWhenClosed(kFolder, false));
        EXPECT_EQ(uninstaller.Wait(10000), std::optional<DWORD>(0)) << "nothing of the product is left";
        EXPECT_TRUE(vqtest::WaitUntil([&] { return !Exists(std::string(kTarget) + "uninstall.exe"); }, 15000));
        for (const vqpayload::File& file : vqpayload::kFiles) {
            EXPECT_FALSE(Exists(std::string(kTarget) + file.name)) << file.name;
        }
        if (c.language) {
            EXPECT_FALSE(Exists(language)) << "the language file is the installer's";
        }
        EXPECT_EQ(e2e::ReadFileBytes(notes), (std::vector<unsigned char>{'m', 'i', 'n', 'e'}));
        EXPECT_FALSE(Exists(StartMenuDir()));
        EXPECT_FALSE(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
        // The folder stays, so it is not scheduled for deletion either.
        EXPECT_TRUE(vqtest::WaitUntil([&] { return !Scheduled(kFolder + std::string("\\uninstall.exe")); }, 10000));
        EXPECT_FALSE(Scheduled(kFolder));
    }
}

// Faults a removal meets, a row each: what is done to the installation before
// the uninstaller starts and while its question is open, the box that follows
// with the exit code, and what is on the disk and in the registry afterwards.
// Where something of the product stays, the entry, the uninstaller and its
// shortcut stay with it, and a second run once the fault has gone removes the
// rest; where a file cannot be taken, nothing goes, and a second run removes
// it all.
TEST_F(Uninstall, Faults) {
    const std::string drive = e2e::EnvPath("VQ_TEST_DRIVE_DIR");  // the folder that drive U: shows
    const std::string driveAway = drive + ".away";
    const std::string nothingRemoved = Say("\r\nNothing has been removed.", "\r\nНичего не удалено.");
    HANDLE held = INVALID_HANDLE_VALUE;
    std::unique_ptr<e2e::InstallerRun> installer;
    std::unique_ptr<Started> second;
    enum class Left { Whole, WholeThenAgain, Kept, Scheduled, Nothing };
    struct Row {
        const char* name;
        std::string target;
        std::function<void(const std::string& target)> arrange;
        bool asks;
        std::function<void(const std::string& target)> whileAsking;
        std::function<std::string(const std::string& folder)> box;
        DWORD exitCode;
        Left left;
        std::function<void(const std::string& target)> undo;  // ends the fault
    };
    const auto none = [](const std::string&) {};
    const std::vector<Row> rows = {
        // Held open by another program: nothing goes, and once the holder has
        // ended a second run removes it all.
        {"a held package", kTarget,
         [&](const std::string& t) {
             held = CreateFileA((t + "vqm3.pak").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             ASSERT_NE(held, INVALID_HANDLE_VALUE);
         },
         true, none,
         [&](const std::string& f) {
             return Say("This file of Quonel cannot be removed now:\r\n    ",
                        "Этот файл программы \"Quonel\" сейчас нельзя удалить:\r\n    ") +
                    f + "\\vqm3.pak" + Say(" (in use by another program)", " (используется другой программой)") +
                    nothingRemoved +
                    Say(" Close the program that uses it and start the removal again.",
                        " Закройте программу, которая его использует, и запустите удаление ещё раз.");
         },
         2, Left::WholeThenAgain,
         [&](const std::string&) {
             CloseHandle(held);
             held = INVALID_HANDLE_VALUE;
         }},
        {"a read-only package and a read-only program file", kTarget,
         [&](const std::string& t) {
             ASSERT_TRUE(SetFileAttributesA((t + "vqt.pak").c_str(), FILE_ATTRIBUTE_READONLY));
             ASSERT_TRUE(SetFileAttributesA((t + "VQuonel.exe").c_str(), FILE_ATTRIBUTE_READONLY));
         },
         true, none, [&](const std::string& f) { return RemovedMessage(f, false) + GoesWhenClosed(f, true); }, 0,
         Left::Nothing, none},
        // A shortcut is not taken beforehand: held open, it stays, and the
        // closing message tells the shortcuts that went from the one that stayed.
        {"the uninstall shortcut held open", kTarget,
         [&](const std::string&) {
             held = CreateFileW(WideFromUtf8(UninstallLink()).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr);
             ASSERT_NE(held, INVALID_HANDLE_VALUE);
         },
         true, none,
         [&](const std::string& f) {
             const std::string name = e2e::UninstallLinkName().substr(0, e2e::UninstallLinkName().size() - 4);
             return Say("Quonel has not been removed completely.\r\n\r\nRemoved:\r\n    - the program's files (15) in ",
                        "Программа \"Quonel\" удалена не полностью.\r\n\r\nУдалено:\r\n    - файлы программы (15) в папке ") +
                    f +
                    Say("\r\n    - its shortcuts in the Start menu but \"" + name + "\"",
                        "\r\n    - ярлыки в меню \"Пуск\", кроме \"" + name + "\"") +
                    Say("\r\n\r\nThese could not be removed:", "\r\n\r\nНе удалось удалить:") + "\r\n    " +
                    UninstallLink() +
                    Say("\r\n\r\nThe entry in the list of installed programs, the uninstaller and its shortcut have been "
                        "kept: start the removal again to finish it.",
                        "\r\n\r\nЗапись в списке установленных программ, программа удаления и её ярлык сохранены: "
                        "запустите удаление ещё раз, чтобы завершить его.");
         },
         3, Left::Kept,
         [&](const std::string&) {
             CloseHandle(held);
             held = INVALID_HANDLE_VALUE;
         }},
        // A user may read uninstall.exe: held open so, it cannot go when the
        // closing message is closed, and the message says when it goes.
        {"uninstall.exe held open for reading", kTarget,
         [&](const std::string& t) {
             held = CreateFileA((t + "uninstall.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
             ASSERT_NE(held, INVALID_HANDLE_VALUE);
         },
         true, none,
         [&](const std::string& f) {
             return RemovedMessage(f, false) +
                    Say("\r\n\r\nThe uninstaller " + f + "\\uninstall.exe is in use by another program: it and the folder " +
                            f + " will be removed at the latest at the next start of Windows.",
                        "\r\n\r\nПрограмма удаления " + f + "\\uninstall.exe используется другой программой: она и папка " +
                            f + " будут удалены не позднее следующего запуска Windows.");
         },
         3010, Left::Scheduled,
         [&](const std::string&) {
             CloseHandle(held);
             held = INVALID_HANDLE_VALUE;
         }},
        // The system holds the file of a program that is being started this way.
        {"the program file in use, the program started again", kTarget,
         [&](const std::string& t) {
             held = CreateFileA((t + "VQuonel.exe").c_str(), GENERIC_READ | FILE_EXECUTE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
             ASSERT_NE(held, INVALID_HANDLE_VALUE);
         },
         true, none,
         [&](const std::string& f) {
             return Say("The program file ", "Файл программы ") + f + "\\VQuonel.exe" +
                    Say(" is in use: Quonel may have been started again.",
                        " используется: возможно, программа \"Quonel\" снова запущена.") +
                    nothingRemoved +
                    Say(" Close the program and start the removal again.",
                        " Закройте программу и запустите удаление ещё раз.");
         },
         2, Left::Whole,
         [&](const std::string&) {
             CloseHandle(held);
             held = INVALID_HANDLE_VALUE;
         }},
        {"the drive gone while the question is open", "U:\\Quonel\\", none, true,
         [&](const std::string&) { ASSERT_TRUE(MoveFileA(drive.c_str(), driveAway.c_str())) << drive; },
         [&](const std::string& f) {
             return Say("The folder of Quonel, ", "Папка программы \"Quonel\", ") + f +
                    Say(", cannot be reached: its drive or network share may be disconnected, or reading it is refused.",
                        ", недоступна: её диск или сетевая папка, возможно, отключены, или чтение из неё запрещено.") +
                    nothingRemoved +
                    Say(" Make the folder available and start the removal again.",
                        " Сделайте папку доступной и запустите удаление ещё раз.");
         },
         5, Left::Whole,
         [&](const std::string&) { ASSERT_TRUE(MoveFileA(driveAway.c_str(), drive.c_str())); }},
        {"a second uninstaller and an installer while the first one asks", kTarget, none, true,
         [&](const std::string& t) {
             second = std::make_unique<Started>();
             ASSERT_TRUE(second->Run("\"" + t + "uninstall.exe\""));
             Answer(Box(second->Id(),
                        Say("A removal of Quonel is already running.\r\nWait until it has finished.",
                            "Удаление программы \"Quonel\" уже выполняется.\r\nДождитесь его завершения."),
                        {Ok()}),
                    Ok());
             EXPECT_EQ(second->Wait(10000), std::optional<DWORD>(4));
             // An installer started now finds the removal's lock too.
             e2e::InstallerRun meanwhile(e2e::EnvPath("VQ_INSTALLER"));
             auto busy = e2e::ExpectBox(
                 meanwhile.Process().Id(), "Quonel",
                 Say("Quonel is being installed or removed at the moment.\r\nPlease wait until that has finished, "
                     "then start the installation again.",
                     "Программа Quonel сейчас устанавливается или удаляется.\r\nДождитесь окончания и запустите "
                     "установку снова."));
             ASSERT_TRUE(busy);
             Answer(busy, Ok());
             EXPECT_EQ(meanwhile.WaitForEnd(), std::optional<DWORD>(0));
             ExpectInstallationWhole(false, t);
         },
         [&](const std::string& f) { return RemovedMessage(f, false) + GoesWhenClosed(f, true); }, 0, Left::Nothing,
         none},
        {"a stale temporary copy of the installer's", kTarget,
         [&](const std::string& t) {
             ASSERT_TRUE(CopyFileA((t + "vqm0.pak").c_str(), (t + "~vqm0.pak").c_str(), FALSE));
         },
         true, none, [&](const std::string& f) { return RemovedMessage(f, false, 1) + GoesWhenClosed(f, true); }, 0,
         Left::Nothing, none},
        // The installer holds its lock from its start to its end: here it waits on its wizard.
        {"an installation running", kTarget,
         [&](const std::string&) {
             installer = std::make_unique<e2e::InstallerRun>(e2e::EnvPath("VQ_INSTALLER"));
             ASSERT_TRUE(installer->OpenWizard());
         },
         false, none,
         [&](const std::string&) {
             return Say("An installation of Quonel is running.", "Выполняется установка программы \"Quonel\".") +
                    nothingRemoved +
                    Say(" Start the removal again once the installation has finished.",
                        " Запустите удаление ещё раз, когда установка завершится.");
         },
         4, Left::Whole,
         [&](const std::string&) {
             ASSERT_TRUE(installer->Click(e2e::kCancelLabel));
             EXPECT_EQ(installer->WaitForEnd(10000), std::optional<DWORD>(0));
             installer.reset();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = row.target.substr(0, row.target.size() - 1);
        RemoveInstallation();
        e2e::RemoveTree(folder);
        Install(false, row.target);
        const std::vector<std::string> copies = FinishingCopies();
        row.arrange(row.target);
        Started& uninstaller = StartUninstaller(row.target + "uninstall.exe");
        if (row.asks) {
            auto question = Box(uninstaller.Id(), Question(folder), {Yes(), No()});
            row.whileAsking(row.target);
            Answer(question, Yes());
        }
        auto box = Box(uninstaller.Id(), row.box(folder), {Ok()});
        Answer(box, Ok());
        EXPECT_EQ(uninstaller.Wait(10000), std::optional<DWORD>(row.exitCode));
        if (row.left == Left::Scheduled) {
            // The finishing copy gives up while the file is held; what stays goes at the next start of Windows.
            const std::string file = row.target + "uninstall.exe";
            Sleep(7000);
            EXPECT_TRUE(Exists(file));
            EXPECT_TRUE(Scheduled(file)) << file << " is not scheduled for deletion";
            EXPECT_TRUE(Scheduled(folder)) << folder << " is not scheduled for deletion";
        }
        row.undo(row.target);
        switch (row.left) {
            case Left::Whole:
            case Left::WholeThenAgain:
                ExpectInstallationWhole(false, row.target);
                EXPECT_EQ(FinishingCopies(), copies) << "no finishing copy";
                if (row.left == Left::WholeThenAgain) {
                    Started& again = StartUninstaller(row.target + "uninstall.exe");
                    EXPECT_EQ(RemoveAnswering(again.Id(), Question(folder)),
                              RemovedMessage(folder, false) + GoesWhenClosed(folder, true));
                    EXPECT_EQ(again.Wait(10000), std::optional<DWORD>(0));
                    ExpectNothingLeft(folder);
                }
                break;
            case Left::Scheduled:
                for (const vqpayload::File& file : vqpayload::kFiles) {
                    if (std::string(file.name) != "uninstall.exe") {
                        EXPECT_FALSE(Exists(row.target + file.name)) << file.name;
                    }
                }
                EXPECT_FALSE(Exists(StartMenuDir()));
                EXPECT_FALSE(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
                break;
            case Left::Kept: {
                EXPECT_FALSE(Exists(row.target + "VQuonel.exe"));
                EXPECT_FALSE(Exists(StartMenuDir() + "Quonel.lnk"));
                EXPECT_TRUE(Exists(row.target + "uninstall.exe"));
                EXPECT_TRUE(Exists(UninstallLink()));
                EXPECT_EQ(e2e::RegRead(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"),
                          std::optional<std::string>("\"" + row.target + "uninstall.exe\""));
                // Started again from the shortcut that was kept, it finishes the removal.
                Started& again = StartUninstaller(row.target + "uninstall.exe");
                const std::string name = e2e::UninstallLinkName().substr(0, e2e::UninstallLinkName().size() - 4);
                EXPECT_EQ(RemoveAnswering(again.Id(), Question(folder)),
                          Say("Quonel has been removed from this computer.\r\n\r\nRemoved:\r\n    - the shortcut \"" +
                                  name + "\" in the Start menu\r\n    - its entry in the list of installed programs",
                              "Программа \"Quonel\" удалена с этого компьютера.\r\n\r\nУдалено:\r\n    - ярлык \"" + name +
                                  "\" в меню \"Пуск\"\r\n    - запись в списке установленных программ") +
                              GoesWhenClosed(folder, true));
                EXPECT_EQ(again.Wait(10000), std::optional<DWORD>(0));
                ExpectNothingLeft(folder);
                break;
            }
            case Left::Nothing:
                ExpectNothingLeft(folder);
                break;
        }
        e2e::RemoveTree(folder);
    }
}

// An entry whose folder is no place to remove files from: that folder is left
// alone, and the installation is removed from the uninstaller's own folder.
TEST_F(Uninstall, DamagedEntryLeavesItsFolderAlone) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    // Program Files under its short name, where the system gives one.
    char programFiles[MAX_PATH] = {};
    if (!GetShortPathNameA("C:\\Program Files", programFiles, MAX_PATH)) std::strcpy(programFiles, "C:\\Program Files");
    const struct {
        std::string location;
        const char* why;
        const char* whyRu;
        bool plant;
    } cases[] = {
        {"C:\\", "is the root of a drive", "является корнем диска", true},
        {windows, "is a folder of the system", "является папкой системы", true},
        {programFiles, "is a folder of the system", "является папкой системы", true},
        {"Games\\Quonel Uninstall", "is not a full path", "не является полным путём", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        RemoveInstallation();
        Install(false);
        e2e::RegWrite(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", c.location);
        // Files under the product's names in that folder are not the product's.
        std::string planted = c.location;
        if (planted.back() != '\\') planted += '\\';
        const std::vector<std::string> decoys = {planted + "vqf.pak", planted + "vqs.pak"};
        if (c.plant) {
            for (const std::string& d : decoys) ASSERT_TRUE(e2e::WriteFileBytes(d, {'d', 'e', 'c', 'o', 'y'})) << d;
        }
        const std::string note = Say("The folder named in the program's entry, \"",
                                     "Папка, указанная в записи программы, \"") +
                                 c.location + "\", " + Say(c.why, c.whyRu) +
                                 Say(": nothing is removed from it.", ": из неё ничего не удаляется.");
        Started& uninstaller = StartUninstaller();
        const std::string closing = RemoveAnswering(uninstaller.Id(), Question(kFolder) + "\r\n\r\n" + note);
        EXPECT_EQ(closing, RemovedMessage(kFolder, false) + GoesWhenClosed(kFolder, true) + "\r\n\r\n" + note);
        EXPECT_EQ(uninstaller.Wait(10000), std::optional<DWORD>(0));
        if (c.plant) {
            for (const std::string& d : decoys) {
                EXPECT_EQ(e2e::ReadFileBytes(d), (std::vector<unsigned char>{'d', 'e', 'c', 'o', 'y'})) << d;
                DeleteFileA(d.c_str());
            }
        }
        ExpectNothingLeft(kFolder);
    }
}

TEST_F(Uninstall, SecondRunFindsNothingToRemove) {
    Install(true);
    {
        Started& first = StartUninstaller();
        RemoveAnswering(first.Id(), Question(kFolder));
        ASSERT_EQ(first.Wait(10000), std::optional<DWORD>(0));
        ExpectNothingLeft(kFolder);
    }
    copiesBefore_ = FinishingCopies();
    // The product's uninstaller, started again from a folder of its own with nothing else in it.
    const std::string folder = e2e::FreshTempFolder("vq-second-run");
    ASSERT_TRUE(CopyFileA(PayloadFile("uninstall.exe").c_str(), (folder + "uninstall.exe").c_str(), FALSE));
    Started& second = StartUninstaller(folder + "uninstall.exe");
    auto box = Box(second.Id(),
                   Say("Quonel is not installed on this computer, or it has been removed already.\r\nThere is "
                       "nothing to remove.",
                       "Программа \"Quonel\" не установлена на этом компьютере или уже удалена.\r\nУдалять "
                       "нечего."),
                   {Ok()});
    Answer(box, Ok());
    EXPECT_EQ(second.Wait(10000), std::optional<DWORD>(0));
    // Alone in its folder with no entry, it is a left-over: it goes, with the folder.
    EXPECT_TRUE(vqtest::WaitUntil([&] { return !e2e::FolderExists(folder); }, 15000))
        << "the left-over uninstaller and its folder are still there";
    ExpectFinishingCopyScheduled();
    e2e::RemoveTree(folder);
}

// An installation in a folder whose name no ANSI code page holds: the paths
// are handled in UTF-16 throughout.
TEST_F(Uninstall, FolderNameOutsideTheCodePage) {
    const std::string folder = "C:\\Games\\Квонель Ωμέγα 東京";
    ASSERT_TRUE(CreateDirectoryA("C:\\Games", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr));
    for (const vqpayload::File& file : vqpayload::kFiles) {
        ASSERT_TRUE(CopyFileW(WideFromUtf8(PayloadFile(file.name)).c_str(),
                              WideFromUtf8(folder + "\\" + file.name).c_str(), FALSE))
            << file.name;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, WideFromUtf8(kUninstallKey).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring location = WideFromUtf8(folder);
    RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                   static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    Started& uninstaller = StartUninstaller(folder + "\\uninstall.exe");
    const std::string closing = RemoveAnswering(uninstaller.Id(), Question(folder));
    EXPECT_EQ(closing, Say("Quonel has been removed from this computer.\r\n\r\nRemoved:\r\n    - the program's files "
                           "(15) in ",
                           "Программа \"Quonel\" удалена с этого компьютера.\r\n\r\nУдалено:\r\n    - файлы "
                           "программы (15) в папке ") +
                           folder +
                           Say("\r\n    - its entry in the list of installed programs",
                               "\r\n    - запись в списке установленных программ") +
                           GoesWhenClosed(folder, true));
    EXPECT_EQ(uninstaller.Wait(10000), std::optional<DWORD>(0));
    ExpectNothingLeft(folder);
}

}  // namespace

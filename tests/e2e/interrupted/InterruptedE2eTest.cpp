// Runs that end before their time, and runs that meet. An installation is cut
// off at a chosen step: the test build stops there and the test ends its
// process the way the task manager or a dead battery ends it, with no code of
// the installer running on the way out. What the cut left must still be an
// installation that can be removed, and the next installation must end in
// the sixteen right files and nothing else, which a removal then takes away
// entirely. Two installers at once, or an installer during a removal: the
// second says so and changes nothing.
#include <gtest/gtest.h>

#include "VQPayloadTable.h"
#include "Walkthrough.h"

using e2e::RussianRun;

namespace {

const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";
const std::string kTarget = "C:\\Games\\Quonel Interrupted\\";
const char* const kStepReached = "VQTest.StepReached";
// Held by the installer's run and the uninstaller: the name the lock takes
// where the system has no private namespaces, as under Wine.
const char* const kRunLockName = "Global\\VQuonel.AdminLock.SetupRun";

std::string Installer() { return e2e::EnvPath("VQ_INSTALLER"); }
std::string StoppingInstaller() { return e2e::EnvPath("VQ_STOPPING_INSTALLER"); }

std::string RunLockText() {
    return RussianRun() ? "Программа Quonel сейчас устанавливается или удаляется.\r\n"
                          "Дождитесь окончания и запустите установку снова."
                        : "Quonel is being installed or removed at the moment.\r\n"
                          "Please wait until that has finished, then start the installation again.";
}

// The names in `folder` that begin with "~": the installer's temporary copies.
std::vector<std::string> TemporaryCopies(const std::string& folder) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "~*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return found;
    do {
        found.push_back(entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return found;
}

// The file the entry's "UninstallString" names, without its quotes; empty
// when there is no entry or no such value.
std::string EntryUninstaller() {
    std::string value = e2e::RegRead(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString").value_or("");
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

class Interrupted : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::RemoveInstallation(kTarget);
        reached_ = CreateEventA(nullptr, TRUE, FALSE, kStepReached);
        ASSERT_NE(reached_, nullptr);
    }
    void TearDown() override {
        CloseHandle(reached_);
        e2e::RemoveInstallation(kTarget);
    }

    void InstallToTheEnd() { e2e::InstallWithoutOptions(Installer(), kTarget); }

    // The test build started with `stop`, walked through the wizard into
    // kTarget; true once it waits at that step.
    bool StartStopping(e2e::InstallerRun*& run, const std::string& stop) {
        ResetEvent(reached_);
        SetEnvironmentVariableA("VQ_STOP_AT", stop.c_str());
        stopping_ = std::make_unique<e2e::InstallerRun>(StoppingInstaller());
        SetEnvironmentVariableA("VQ_STOP_AT", nullptr);
        run = stopping_.get();
        if (!run->OpenWizard()) return false;
        run->AcceptLicence();
        run->Confirm(kTarget, false, false);
        return WaitForSingleObject(reached_, 60000) == WAIT_OBJECT_0;
    }

    // Ends the stopped run as a cut-off does, and waits until the system has
    // handed on the lock that the run held (abandoned with the process).
    void Cut() {
        ASSERT_TRUE(stopping_);
        TerminateProcess(stopping_->Process().Handle(), 1);
        WaitForSingleObject(stopping_->Process().Handle(), 10000);
        stopping_.reset();
        EXPECT_TRUE(vqtest::WaitUntil(
            [] {
                // Opened, never made: a lock made here would belong to no administrator.
                HANDLE lock = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kRunLockName);
                if (!lock) return GetLastError() == ERROR_FILE_NOT_FOUND;
                const DWORD wait = WaitForSingleObject(lock, 0);
                if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ReleaseMutex(lock);
                CloseHandle(lock);
                return wait != WAIT_TIMEOUT;
            },
            60000))
            << "the lock of the cut-off run is still held";
    }

    // The uninstaller of kTarget started, its question answered Yes and its
    // closing message closed.
    void RemoveToTheEnd() {
        vqtest::Process uninstaller;
        ASSERT_TRUE(uninstaller.Start("\"" + kTarget + "uninstall.exe\""));
        auto question = vqtest::WaitForMessageBox(uninstaller.Id(), 30000);
        ASSERT_TRUE(question) << "no question";
        ASSERT_EQ(question->buttons.size(), 2u) << question->text;
        vqtest::AnswerMessageBox(*question, question->buttons[0]);
        ASSERT_TRUE(vqtest::WaitUntil([&] { return !IsWindow(question->handle); }, 5000));
        auto closing = vqtest::WaitForMessageBox(uninstaller.Id(), 30000);
        ASSERT_TRUE(closing) << "no closing message";
        vqtest::AnswerMessageBox(*closing, closing->buttons.at(0));
        EXPECT_EQ(uninstaller.Wait(30000), std::optional<DWORD>(0)) << closing->text;
    }

    HANDLE reached_ = nullptr;
    std::unique_ptr<e2e::InstallerRun> stopping_;
};

// Each cut point: what the cut leaves must be removable (an entry only with
// its uninstaller beside it, no installed file missing), and the next
// installation and a removal then end as if nothing had happened.
TEST_F(Interrupted, CutOffRunsAreMadeWholeByTheNextOne) {
    struct CutPoint {
        const char* what;
        bool installedBefore;
        const char* stop;
        bool entryAtCut;
        const char* finishedCopyOf;  // a whole temporary copy beside this file at the cut
    };
    const CutPoint cuts[] = {
        {"first installation, before the entry is written", false, "entry", false, nullptr},
        {"first installation, before the first file of the list", false, "file:VQuonel.exe", true, nullptr},
        {"first installation, before the last file", false, "file:riched32.dll", true, nullptr},
        {"reinstallation, between the finished copy of vqm0.pak and its move into place", true,
         "replace:vqm0.pak", true, "vqm0.pak"},
        {"reinstallation, between the finished copy of uninstall.exe and its move into place", true,
         "replace:uninstall.exe", true, "uninstall.exe"},
    };
    for (const CutPoint& cut : cuts) {
        SCOPED_TRACE(cut.what);
        e2e::RemoveInstallation(kTarget);
        if (cut.installedBefore) InstallToTheEnd();
        e2e::InstallerRun* run = nullptr;
        ASSERT_TRUE(StartStopping(run, cut.stop)) << "the run did not reach the step";
        Cut();

        EXPECT_TRUE(e2e::FileExists(kTarget + "uninstall.exe"));
        EXPECT_EQ(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey), cut.entryAtCut);
        if (cut.entryAtCut) {
            EXPECT_TRUE(e2e::FileExists(EntryUninstaller())) << "the entry names " << EntryUninstaller();
        }
        if (cut.installedBefore) {
            for (const vqpayload::File& file : vqpayload::kFiles) {
                EXPECT_TRUE(e2e::FileExists(kTarget + file.name)) << file.name << " is missing at the cut";
            }
        }
        if (cut.finishedCopyOf) {
            const std::string name = cut.finishedCopyOf;
            EXPECT_EQ(e2e::ReadFileBytes(kTarget + "~" + name), e2e::ReadFileBytes(e2e::PayloadFile(name)))
                << "the cut falls between the finished copy and its move";
        }

        InstallToTheEnd();
        for (const vqpayload::File& file : vqpayload::kFiles) {
            EXPECT_EQ(e2e::ReadFileBytes(kTarget + file.name), e2e::ReadFileBytes(e2e::PayloadFile(file.name)))
                << file.name;
        }
        EXPECT_EQ(TemporaryCopies(kTarget), std::vector<std::string>{}) << "no temporary copy is left";
        EXPECT_EQ(EntryUninstaller(), kTarget + "uninstall.exe");

        RemoveToTheEnd();
        EXPECT_TRUE(vqtest::WaitUntil([] { return !e2e::FolderExists(kTarget); }, 15000))
            << "the install folder is still there";
        EXPECT_FALSE(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
        EXPECT_FALSE(e2e::FolderExists(e2e::StartMenuDir()));
    }
}

// A second installer while an installation or a removal runs says so, ends
// and changes nothing; once the other run has ended (the installation cut
// off, so that the lock it held is abandoned; the removal answered No), the
// next installer opens its wizard.
TEST_F(Interrupted, OneRunAtATime) {
    for (const bool installerRuns : {true, false}) {
        SCOPED_TRACE(installerRuns ? "another installation runs" : "a removal runs");
        e2e::RemoveInstallation(kTarget);
        vqtest::Process uninstaller;
        std::optional<vqtest::MessageBoxInfo> question;
        if (installerRuns) {
            e2e::InstallerRun* run = nullptr;
            ASSERT_TRUE(StartStopping(run, "file:vqm3.pak"));
        } else {
            // The uninstaller holds the lock from before its question on.
            InstallToTheEnd();
            ASSERT_TRUE(uninstaller.Start("\"" + kTarget + "uninstall.exe\""));
            question = vqtest::WaitForMessageBox(uninstaller.Id(), 30000);
            ASSERT_TRUE(question) << "the uninstaller asks nothing";
            ASSERT_EQ(question->buttons.size(), 2u) << question->text;
        }
        {
            e2e::InstallerRun second(Installer());
            auto box = e2e::ExpectBox(second.Process().Id(), "Quonel", RunLockText());
            ASSERT_TRUE(box);
            e2e::ExpectBoxAlone(second.Process().Id(), *box);
            vqtest::AnswerMessageBox(*box, box->buttons.at(0));
            EXPECT_EQ(second.WaitForEnd(), std::optional<DWORD>(0));
            EXPECT_EQ(e2e::FindWizard(second.Process().Id(), 0), nullptr);
        }
        if (installerRuns) {
            EXPECT_FALSE(e2e::FileExists(kTarget + "vqm3.pak")) << "the second installer wrote nothing";
            Cut();
        } else {
            for (const vqpayload::File& file : vqpayload::kFiles) {
                EXPECT_EQ(e2e::ReadFileBytes(kTarget + file.name), e2e::ReadFileBytes(e2e::PayloadFile(file.name)))
                    << file.name;
            }
            vqtest::AnswerMessageBox(*question, question->buttons[1]);  // No: the removal ends, nothing removed
            EXPECT_EQ(uninstaller.Wait(30000), std::optional<DWORD>(1));
        }
        e2e::InstallerRun next(Installer());
        EXPECT_TRUE(next.OpenWizard()) << "the lock is free again";
    }
}

}  // namespace

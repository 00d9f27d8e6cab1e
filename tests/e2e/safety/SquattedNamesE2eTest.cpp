// Names any process can take: a squatter of another program (tests/e2e/safety/
// Squatter.cpp) holds the names the locks once had, as held mutexes, as
// mutexes that shut everyone out and as events, and makes the program's
// mapping and a window of its class; the installer and the uninstaller still
// run to the end. Where the locks fall back to names of the global namespace
// (no private namespaces, as under Wine 8), a squatter on those names is
// reported as another program's block, never as a run in progress.
#include <gtest/gtest.h>

#include <windows.h>

#include "Walkthrough.h"

using e2e::RussianRun;

namespace {

const std::string kTarget = "C:\\Games\\Quonel Squatted\\";

std::string Installer() { return e2e::EnvPath("VQ_INSTALLER"); }
std::string Say(const std::string& en, const std::string& ru) { return RussianRun() ? ru : en; }
std::string Yes() { return RussianRun() ? "&Да" : "&Yes"; }
std::string Ok() { return RussianRun() ? "ОК" : "OK"; }

class SquattedNames : public ::testing::Test {
protected:
    void SetUp() override { e2e::RemoveInstallation(kTarget); }
    void TearDown() override {
        StopSquatter();
        e2e::RemoveInstallation(kTarget);
    }

    void StartSquatter(const std::string& arguments) {
        squatter_ = std::make_unique<vqtest::Process>();
        ASSERT_TRUE(squatter_->Start("\"" + vqtest::ProgramFolder() + "vq_squatter.exe\" " + arguments));
        ASSERT_TRUE(vqtest::WaitUntil(
            [] {
                HANDLE ready = OpenEventA(SYNCHRONIZE, FALSE, "VQSquatterReady");
                const bool set = ready && WaitForSingleObject(ready, 0) == WAIT_OBJECT_0;
                if (ready) CloseHandle(ready);
                return set;
            },
            20000))
            << "the squatter did not take its names";
    }
    void StopSquatter() {
        if (!squatter_) return;
        if (HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, "VQSquatterStop")) {
            SetEvent(stop);
            CloseHandle(stop);
        }
        if (!squatter_->Wait(10000)) squatter_->Kill();
        squatter_.reset();
    }

    // The uninstaller of kTarget, its question answered Yes; the closing text.
    std::string RemoveToTheEnd() {
        vqtest::Process uninstaller;
        EXPECT_TRUE(uninstaller.Start("\"" + kTarget + "uninstall.exe\""));
        auto question = vqtest::WaitForMessageBox(uninstaller.Id(), 30000);
        if (!question) {
            ADD_FAILURE() << "no question";
            return std::string();
        }
        EXPECT_EQ(question->buttons.size(), 2u) << question->text;
        EXPECT_TRUE(vqtest::AnswerMessageBox(*question, Yes()));
        EXPECT_TRUE(vqtest::WaitUntil([&] { return !IsWindow(question->handle); }, 5000));
        auto closing = vqtest::WaitForMessageBox(uninstaller.Id(), 30000);
        if (!closing) {
            ADD_FAILURE() << "no closing message";
            uninstaller.Kill();
            return std::string();
        }
        EXPECT_TRUE(vqtest::AnswerMessageBox(*closing, Ok()));
        EXPECT_EQ(uninstaller.Wait(30000), std::optional<DWORD>(0)) << closing->text;
        EXPECT_TRUE(vqtest::WaitUntil(e2e::NoUninstallerRuns, 20000)) << "the finishing copy still runs";
        return closing->text;
    }

    std::unique_ptr<vqtest::Process> squatter_;
};

TEST_F(SquattedNames, OldLockNamesTheMappingAndTheWindowStopNeitherProgram) {
    for (const char* mode : {"held", "deny-all", "events"}) {
        SCOPED_TRACE(mode);
        StartSquatter(mode);
        e2e::InstallWithoutOptions(Installer(), kTarget);
        ASSERT_TRUE(e2e::FileExists(kTarget + "uninstall.exe"));
        RemoveToTheEnd();
        EXPECT_FALSE(e2e::FileExists(kTarget + "VQuonel.exe")) << "the program file went: no running program was seen";
        EXPECT_FALSE(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel"));
        StopSquatter();
    }
}

// Only where the locks have fallen back to global names: there a squatter can
// still take them first, and both programs say that another program blocks
// them (and change nothing), rather than that a run is in progress.
TEST_F(SquattedNames, TakenFallbackNamesAreReportedAsAnotherProgramsBlock) {
    e2e::InstallWithoutOptions(Installer(), kTarget);
    StartSquatter("--names Global\\VQuonel.AdminLock.SetupRun Global\\VQuonel.AdminLock.Removal");

    e2e::InstallerRun installer(Installer());
    auto blocked = e2e::ExpectBox(
        installer.Process().Id(), "Quonel",
        Say("Quonel cannot be installed now: another program blocks it by holding the name of its installation "
            "lock.\r\nClose that program or restart the computer, then start the installation again.",
            "Установку программы Quonel блокирует другая программа, занявшая имя её блокировки.\r\nЗакройте эту "
            "программу или перезагрузите компьютер и запустите установку снова."));
    ASSERT_TRUE(blocked) << "(a system with private namespaces keeps the locks there, out of the squatter's reach)";
    installer.Close(*blocked);
    EXPECT_EQ(installer.WaitForEnd(), std::optional<DWORD>(0));

    vqtest::Process uninstaller;
    ASSERT_TRUE(uninstaller.Start("\"" + kTarget + "uninstall.exe\""));
    auto box = e2e::ExpectBox(
        uninstaller.Id(), "Quonel",
        Say("Quonel cannot be removed now: another program blocks it by holding the name of its removal "
            "lock.\r\nNothing has been removed. Close that program or restart the computer, then start the removal "
            "again.",
            "Удаление программы \"Quonel\" блокирует другая программа, занявшая имя его блокировки.\r\nНичего не "
            "удалено. Закройте эту программу или перезагрузите компьютер и запустите удаление ещё раз."));
    ASSERT_TRUE(box);
    EXPECT_TRUE(vqtest::AnswerMessageBox(*box, Ok()));
    EXPECT_EQ(uninstaller.Wait(10000), std::optional<DWORD>(4));
    EXPECT_TRUE(e2e::FileExists(kTarget + "VQuonel.exe")) << "nothing removed";
}

}  // namespace

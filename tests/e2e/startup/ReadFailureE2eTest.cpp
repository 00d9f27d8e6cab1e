// A read of the installer's own file that fails while the file is checked (a
// removed medium, a dropped network share), through a test build whose reads
// fail after the file's head: the check ends with its message, no fault.
#include <gtest/gtest.h>

#include "E2eSupport.h"

namespace {

TEST(PackageRead, FailedReadEndsWithTheCheckMessage) {
    vqtest::Process installer;
    ASSERT_TRUE(installer.Start("\"" + e2e::EnvPath("VQ_READFAIL_INSTALLER") + "\""));
    auto box = e2e::ExpectBox(installer.Id(), "Quonel",
                              e2e::RussianRun() ? "Не удаётся проверить файл пакета установки!"
                                                : "Failed to check up the package file!");
    ASSERT_TRUE(box);
    e2e::ExpectBoxAlone(installer.Id(), *box);
    ASSERT_TRUE(vqtest::AnswerMessageBox(*box, box->buttons.empty() ? "OK" : box->buttons.front()));
    EXPECT_EQ(installer.Wait(10000), std::optional<DWORD>(0)) << "ends as after any failed check";
}

}  // namespace

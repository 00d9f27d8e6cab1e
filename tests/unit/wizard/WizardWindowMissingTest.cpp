// The wizard when its window cannot be made: this program carries none of the
// installer's resources, so the form's pictures are missing, as in a damaged
// build. The installer must say so before it ends, not end without a word.
#include <gtest/gtest.h>

#include "driver/Commons.h"
#include "testdriver/TestDriver.h"
#include "wizard/VQSetupForm.h"

namespace {

TEST(WizardWindow, MissingPictureIsReported) {
    vq::SetupContext = vq::TSetupContext{};
    vq::InitCommons();
    vq::SetupContext.ProgramName = vq::SetupContext.ProgramNameEn = "Quonel";
    vqtest::BoxAnswerer answerer({});
    vq::RunWizard();
    const auto boxes = answerer.Finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Quonel");
    EXPECT_EQ(boxes[0].text, vq::SetupContext.RussianLocale
                                 ? vqtest::Utf8FromCp1251("Не удаётся открыть окно установки!")
                                 : "Can't open the setup window!");
    EXPECT_FALSE(vq::SetupContext.InstallConfirmed);
    vq::DoneCommons();
}

}  // namespace

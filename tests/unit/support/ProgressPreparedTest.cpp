// The progress window made ahead, hidden, with the caption and range of the
// run that will show it: a process of its own, since the one window of a
// process outlives every test.
#include <gtest/gtest.h>

#include <windows.h>

#include "UnitSupport.h"
#include "support/SetupForm.h"
#include "testdriver/TestDriver.h"

namespace {

using unittest::ProgressView;
using unittest::ReadProgress;

TEST(PreparedProgressWindow, ShowsWhatItWasMadeWithAndWhatIsAskedAfter) {
    vq::PrepareProgress("Prepared", 16);
    ASSERT_TRUE(vqtest::WaitUntil([] { return ReadProgress().bar != nullptr; }, 10000)) << "no window made";
    ProgressView view = ReadProgress();
    EXPECT_FALSE(view.visible) << "made hidden";
    EXPECT_EQ(view.caption, "Prepared");
    EXPECT_EQ(view.statusText, "");
    EXPECT_EQ(view.maximum, 16);

    vq::SetPosition(3);
    vq::ShowProgress("Prepared", "", 16);
    view = ReadProgress();
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.caption, "Prepared");
    EXPECT_EQ(view.maximum, 16);
    EXPECT_EQ(view.position, 0) << "the bar starts empty";

    // What was asked for since counts, not what the window was made with.
    struct Step {
        const char* title;
        int maximum;
    };
    const Step steps[] = {{"Other", 7}, {"Prepared", 16}, {"Prepared", 7}, {"Other", 16}};
    for (const Step& step : steps) {
        vq::SetPosition(2);
        vq::ShowProgress(step.title, "Line", step.maximum);
        view = ReadProgress();
        EXPECT_EQ(view.caption, step.title) << step.title << " " << step.maximum;
        EXPECT_EQ(view.maximum, step.maximum) << step.title << " " << step.maximum;
        EXPECT_EQ(view.position, 0) << step.title << " " << step.maximum;
    }
    vq::SetTitle("Set apart");
    vq::SetMaximum(3);
    vq::ShowProgress("Other", "", 16);
    view = ReadProgress();
    EXPECT_EQ(view.caption, "Other");
    EXPECT_EQ(view.maximum, 16);
}

}  // namespace

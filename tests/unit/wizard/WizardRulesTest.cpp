// The folder rule behind the settings page's Next (the folder routines it
// calls are tested with winlib).
#include <gtest/gtest.h>

#include <string>

#include "wizard/VQSetupForm.h"

namespace {

TEST(FolderRule, TheProductWordAnywhereInAnyCase) {
    const struct {
        const char* path;
        bool passes;
    } cases[] = {
        {"C:\\Program Files\\Quonel\\", true},
        {"D:\\QUONEL", true},
        {"C:\\MyQuonelGames\\", true},
        {"E:\\Quonel\\Lessons\\", true},
        {"Q:\\uonel\\", false},             // the drive letter does not join the word
        {"quonel:\\", true},                // the whole text counts, drive part included
        {"C:\\Program Files\\VQuonel\\", true},  // the proposed folder of a first installation
        {"C:\\Program Files\\Games\\", false},
        {"C:\\Quone\\l\\", false},
        {"C:\\Quon el\\", false},
        {"C:\\Квонель\\", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VQSetupForm::FollowsPathRule(c.path), c.passes) << c.path;
    }
}

}  // namespace

/*
 * Checks the start-up state that InitCommons puts into vq::SetupContext, the registry accessor
 * shared there, and the report boxes that depend on it. The expected values follow the
 * environment: VQ_TEST_LOCALE names the locale of the run and VQ_TEST_PREFIX tells 64-bit Windows
 * from 32-bit. Both must be set, as a std::string cannot be built from a null pointer. The
 * CommonsStart tests each begin with a cleared context and end with DoneCommons, and those that
 * use the shared state call InitCommons first.
 */
#include <gtest/gtest.h>

#include "UnitSupport.h"
#include "driver/Commons.h"
#include "testdriver/TestDriver.h"

namespace {

// The Russian runs: Russian (code page 1251) and Kazakh (code page 65001).
bool RussianRun() {
    const std::string locale = std::getenv("VQ_TEST_LOCALE");
    return locale == "ru" || locale == "kk";
}

// The whole id is compared, not just its low word: 0x0419 is 1049 and counts as Russian, but the
// same value with bit 0x10000 set does not. Zero and negative ids are plain false.
TEST(Locale, SevenCyrillicLocalesSelectRussian) {
    const struct {
        int lcid;
        bool russian;
    } cases[] = {
        {1026, true},  {1049, true},  {1058, true},  {1059, true},  {1087, true},  {1092, true},
        {2073, true},  {1033, false}, {3098, false}, {1071, false}, {1104, false}, {0x0419 | 0x10000, false},
        {0, false},    {-1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(product::IsRussianLocale(c.lcid), c.russian) << c.lcid;
}

class CommonsStart : public ::testing::Test {
protected:
    void SetUp() override { unittest::ClearSetupContext(); }
    void TearDown() override { vq::DoneCommons(); }
};

TEST_F(CommonsStart, InitCommonsFillsTheMachineFacts) {
    // IsAdmin is already true on the cleared context, before InitCommons runs, and must still be
    // true afterwards.
    EXPECT_TRUE(vq::SetupContext.IsAdmin);
    vq::InitCommons();
    EXPECT_EQ(vq::SetupContext.UserLcid, static_cast<int>(GetUserDefaultLCID()));
    const std::string locale = std::getenv("VQ_TEST_LOCALE");
    const int lcid = locale == "ru" ? 1049 : locale == "kk" ? 1087 : locale == "ka" ? 1079 : 1033;
    EXPECT_EQ(vq::SetupContext.UserLcid, lcid);
    EXPECT_EQ(vq::SetupContext.RussianLocale, RussianRun());
    EXPECT_EQ(vq::SetupContext.VersionMajor, -1);
    EXPECT_EQ(vq::SetupContext.VersionMinor, -1);
    EXPECT_TRUE(vq::SetupContext.ProgramName.empty());
    EXPECT_TRUE(vq::SetupContext.IsAdmin);
    const bool win64 = std::string(std::getenv("VQ_TEST_PREFIX")) == "win64";
    EXPECT_EQ(vq::SetupContext.Is64BitWindows, win64);
    ASSERT_TRUE(vq::SetupContext.Registry);
    // 0x000F003F is KEY_ALL_ACCESS; on 64-bit Windows KEY_WOW64_64KEY (0x0100) is added, which
    // makes 0x000F013F.
    EXPECT_EQ(vq::SetupContext.Registry->Access(),
              static_cast<REGSAM>(win64 ? 0x000F013F : 0x000F003F));
}

TEST_F(CommonsStart, SharedRegistryWritesTheNativeView) {
    vq::InitCommons();
    if (!vq::SetupContext.Is64BitWindows) GTEST_SKIP() << "one view only on 32-bit Windows";
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQViewProbe";
    auto& registry = *vq::SetupContext.Registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteString("Probe", "native");
    registry.CloseKey();

    HKEY native = nullptr;
    HKEY redirected = nullptr;
    // Software under HKEY_LOCAL_MACHINE is kept apart for 32-bit programs, so the key must open in
    // the 64-bit view and be absent from the 32-bit one. A write that went to the redirected view
    // would turn both results round.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &native), ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &redirected),
              ERROR_SUCCESS);
    if (native) RegCloseKey(native);
    if (redirected) RegCloseKey(redirected);
    EXPECT_TRUE(registry.DeleteKey(key));
}

TEST_F(CommonsStart, RegistryWriteFailureRaises) {
    winlib::RegistryAccessor registry;
    EXPECT_THROW(registry.WriteString("x", "y"), winlib::RegistryError);  // no key open
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // With false a missing key is not created and the open fails. The reads after it report
    // nothing found instead of throwing, unlike the write above.
    EXPECT_FALSE(registry.OpenKey("Software\\VQ\\Surely\\Missing\\Key", false));
    EXPECT_FALSE(registry.ValueExists("anything"));
    EXPECT_EQ(registry.ReadString("anything"), "");
}

// The two report boxes as a person sees them, read by the test driver.
struct BoxCase {
    void (*show)(const winlib::Utf16Text&, const winlib::Utf16Text&);
    const char* english;
    const char* russian;
};

TEST_F(CommonsStart, ReportBoxesSpeakTheLocalesLanguage) {
    vq::InitCommons();
    // Both names are the same, so the caption check holds in either language.
    vq::SetupContext.ProgramName = "Quonel";
    vq::SetupContext.ProgramNameEn = "Quonel";
    const BoxCase cases[] = {
        {vq::ShowErrorMessage, "No access to system registry", "Нет доступа к системному реестру"},
        {vq::ShowWarningMessage, "Path rule!", "Папку с таким именем создать невозможно!"},
    };
    for (const BoxCase& c : cases) {
        vqtest::BoxAnswerer answerer({});
        c.show(c.english, c.russian);
        const auto boxes = answerer.Finish();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Quonel");
        // The box's text as the system holds it (UTF-16, read as UTF-8) is the
        // Russian text on every code page; the literals here are Windows-1251.
        if (RussianRun()) {
            EXPECT_EQ(boxes[0].text, vqtest::Utf8FromCp1251(c.russian));
            ASSERT_EQ(boxes[0].buttons.size(), 1u);
            EXPECT_EQ(boxes[0].buttons[0], vqtest::Utf8FromCp1251("ОК"));
        } else {
            EXPECT_EQ(boxes[0].text, c.english);
            ASSERT_EQ(boxes[0].buttons.size(), 1u);
            EXPECT_EQ(boxes[0].buttons[0], "OK");
        }
    }
}

TEST_F(CommonsStart, RussianModeShowsAnEmptyRussianTextAsItIs) {
    vq::InitCommons();
    vq::SetupContext.ProgramName = "Quonel";
    vq::SetupContext.ProgramNameEn = "Quonel";
    vqtest::BoxAnswerer answerer({});
    // The empty text is put in the run's own language and real text in the other, so a fallback to
    // the other language would show.
    vq::ShowErrorMessage(RussianRun() ? "english" : "", RussianRun() ? "" : "русский");
    const auto boxes = answerer.Finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "");
}

}  // namespace

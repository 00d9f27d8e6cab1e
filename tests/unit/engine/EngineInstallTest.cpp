// The installation run over the file list: the sixteen payload files, entries
// whose resource is missing, a list without its final ";", the language folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#include "EngineTestSupport.h"
#include "VQPayloadTable.h"
#include "driver/Commons.h"
#include "engine/SetupRim.h"
#include "support/SetupForm.h"

namespace {

using unittest::Shown;
using enginetest::WorkFolder;
using unittest::InstallFailure;

std::string PayloadFolder() {
    const char* unixPath = std::getenv("VQ_PAYLOAD_DIR");
    std::string path = std::string("Z:") + (unixPath ? unixPath : "");
    std::replace(path.begin(), path.end(), '/', '\\');
    return path + "\\";
}

// Watches the progress window from another thread while a run goes on.
class ProgressRecorder {
public:
    ProgressRecorder() : thread_([this] { Run(); }) {}
    ~ProgressRecorder() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::set<std::string> captions;
    std::set<std::string> statusTexts;
    std::set<int> maxima;

private:
    void Run() {
        while (!stop_) {
            const unittest::ProgressView view = unittest::ReadProgress();
            if (view.visible) {
                captions.insert(view.caption);
                statusTexts.insert(view.statusText);
                maxima.insert(view.maximum);
            }
            Sleep(5);
        }
    }
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class InstallRun : public ::testing::Test {
protected:
    void SetUp() override {
        unittest::ResetSetupContext();
        vq::SetupContext.InstallDir = folder_.Path();
    }
    std::string Title() const {
        return vq::SetupContext.RussianLocale ? Shown("Установка файлов Quonel 7700") : "Quonel 7700 files copying...";
    }
    WorkFolder folder_;
};

TEST_F(InstallRun, SixteenPayloadFilesIntoAnEmptyFolder) {
    const std::string list = vqpayload::kFileList;
    vq::SetupContext.InstallFileList = list;
    enginetest::BoxWatcher watcher;
    ProgressRecorder recorder;
    EXPECT_TRUE(vq::InstallFiles());
    recorder.Stop();
    EXPECT_TRUE(watcher.Finish().empty());
    EXPECT_EQ(vq::SetupContext.InstallFileList, "");

    const unittest::ProgressView view = unittest::ReadProgress();
    EXPECT_FALSE(view.visible) << "hidden at the end";
    EXPECT_EQ(view.maximum, 16);
    EXPECT_EQ(view.position, 16);
    EXPECT_EQ(recorder.maxima, std::set<int>{16}) << "the bar holds 16 before the first file";
    EXPECT_EQ(recorder.captions, std::set<std::string>{Title()});
    for (const std::string& text : recorder.statusTexts) {
        EXPECT_TRUE(text.empty() || text.rfind(folder_.Path(), 0) == 0) << text;
    }
    EXPECT_GE(recorder.statusTexts.size(), 2u) << "the status line names the files";

    for (const vqpayload::File& entry : vqpayload::kFiles) {
        const std::string file = entry.name;
        const std::string expected = enginetest::ReadAll(PayloadFolder() + file);
        ASSERT_FALSE(expected.empty()) << "payload file " << PayloadFolder() + file;
        EXPECT_TRUE(enginetest::ReadAll(folder_ / file) == expected) << file << " differs from the payload";
    }
}

TEST_F(InstallRun, MissingResourceIsReportedAfterTheWaitAndTheRunGoesOn) {
    vq::SetupContext.InstallFileList = "vqn.pak;nosuch.pak;vqy.pak;";
    enginetest::BoxWatcher watcher;
    EXPECT_TRUE(vq::InstallFiles());
    const auto boxes = watcher.Finish();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].box.text, InstallFailure(folder_ / "nosuch.pak")) << "reported by the extraction";
    EXPECT_EQ(boxes[1].box.text, InstallFailure("nosuch.pak")) << "reported after the wait, by resource name";
    EXPECT_EQ(vq::SetupContext.InstallFileList, "");
    EXPECT_TRUE(enginetest::FileExists(folder_ / "vqn.pak"));
    EXPECT_TRUE(enginetest::FileExists(folder_ / "vqy.pak")) << "the run went on";
    EXPECT_EQ(unittest::ReadProgress().position, 3);
}

// A file's question or failure comes at the file's own step, whatever of it
// was tried during the pause before: the status line names the file and the
// bar has not counted it yet. The run then goes on with the files after it.
TEST_F(InstallRun, EachFilesMessageComesAtItsOwnStep) {
    struct Case {
        const char* what;
        std::string file;                  // the file the message is about
        std::string installed;             // what stands there before the run ("" for nothing)
        std::vector<std::string> answers;  // to the boxes, in order
        std::string caption;               // of the first box
        size_t boxes;
        bool progressVisible;
    };
    const std::string programName =
        Shown(vq::SetupContext.RussianLocale ? vq::SetupContext.ProgramName : vq::SetupContext.ProgramNameEn);
    const Case cases[] = {
        // Nowhere to write it: the write fails, and is reported after the
        // wait once more (by resource name).
        {"its folder is missing", folder_ / "missing\\vqy.pak", "", {}, programName, 2, true},
        // Installed and newer: the question, with the window hidden; No keeps it.
        {"a newer one is installed", folder_ / "pak299.pak", enginetest::PakBytes(300), {enginetest::NoLabel()},
         vq::SetupContext.RussianLocale ? Shown("Резонный вопрос") : "Sound question", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.installed.empty()) enginetest::WriteAll(c.file, c.installed);
        vq::SetupContext.InstallFileList = "vqn.pak;" + c.file + ";vqq.pak;";
        enginetest::BoxWatcher watcher(c.answers);
        EXPECT_TRUE(vq::InstallFiles());
        const auto boxes = watcher.Finish();
        ASSERT_EQ(boxes.size(), c.boxes);
        EXPECT_EQ(boxes[0].box.caption, c.caption);
        EXPECT_NE(boxes[0].box.text.find(c.file), std::string::npos) << boxes[0].box.text;
        EXPECT_EQ(boxes[0].status, c.file) << "shown at the file's own step";
        EXPECT_EQ(boxes[0].position, 1) << "before the bar counts it";
        EXPECT_EQ(boxes[0].progressVisible, c.progressVisible);
        EXPECT_EQ(enginetest::ReadAll(c.file), c.installed) << "left as it was";
        EXPECT_TRUE(enginetest::FileExists(folder_ / "vqq.pak")) << "the run went on";
        EXPECT_EQ(unittest::ReadProgress().position, 3);
        DeleteFileA((folder_ / "vqn.pak").c_str());
        DeleteFileA((folder_ / "vqq.pak").c_str());
    }
}

// The work after the last file runs once, with every file written and the
// progress window still showing the last one at the full bar, within the
// pause after it, before the window is hidden.
TEST_F(InstallRun, WorkAfterTheLastFileRunsOnceWithinItsPause) {
    struct Seen {
        int calls = 0;
        bool allWritten = false, barFull = false, windowShown = false;
        DWORD sleepMs = 0;
        std::string folder;
    };
    for (const DWORD sleepMs : {DWORD{20}, DWORD{300}}) {
        SCOPED_TRACE("work of " + std::to_string(sleepMs) + " ms");
        vq::SetupContext.InstallFileList = "vqn.pak;vqy.pak;vqq.pak;";
        Seen seen;
        seen.sleepMs = sleepMs;
        seen.folder = folder_.Path();
        const auto work = [](void* context) {
            Seen& s = *static_cast<Seen*>(context);
            ++s.calls;
            s.allWritten = enginetest::FileExists(s.folder + "vqn.pak") && enginetest::FileExists(s.folder + "vqy.pak") &&
                           enginetest::FileExists(s.folder + "vqq.pak");
            const unittest::ProgressView view = unittest::ReadProgress();
            s.barFull = view.position == 3 && view.maximum == 3;
            s.windowShown = view.visible && view.statusText == s.folder + "vqq.pak";
            Sleep(s.sleepMs);
        };
        const DWORD begun = GetTickCount();
        EXPECT_TRUE(vq::InstallFiles(work, &seen));
        const DWORD took = GetTickCount() - begun;
        EXPECT_EQ(seen.calls, 1);
        EXPECT_TRUE(seen.allWritten);
        EXPECT_TRUE(seen.barFull);
        EXPECT_TRUE(seen.windowShown);
        EXPECT_FALSE(unittest::ReadProgress().visible) << "hidden after the work";
        // Three pauses of 128 ms, the last one holding the work: no pause is
        // cut short, and a longer work is waited for. (That the pause then
        // lasts only its rest is a speed, shown by tools/bench-trace.sh.)
        EXPECT_GE(took + 20, 2 * 128 + std::max<DWORD>(128, sleepMs));
    }
}

TEST_F(InstallRun, OnlyEntriesFollowedBySemicolonsCount) {
    vq::SetupContext.InstallFileList = "vqn.pak;vqy.pak";
    EXPECT_TRUE(vq::InstallFiles());
    EXPECT_EQ(vq::SetupContext.InstallFileList, "vqy.pak");
    EXPECT_TRUE(enginetest::FileExists(folder_ / "vqn.pak"));
    EXPECT_FALSE(enginetest::FileExists(folder_ / "vqy.pak"));
    EXPECT_EQ(unittest::ReadProgress().maximum, 1);

    for (const char* list : {"", "vqn.pak"}) {
        vq::SetupContext.InstallFileList = list;
        vq::ShowProgress("Before", "");
        vqtest::BoxAnswerer answerer({});
        EXPECT_FALSE(vq::InstallFiles()) << list;
        EXPECT_TRUE(answerer.Finish().empty()) << list;
        EXPECT_EQ(vq::SetupContext.InstallFileList, list);
        EXPECT_EQ(unittest::ReadProgress().caption, "Before") << "the window was not touched";
    }
}

TEST_F(InstallRun, LanguageFilesGoToTheLanguageFolder) {
    vq::SetupContext.InstallFileList = "codes.lng;lng12.lng;";
    EXPECT_TRUE(vq::InstallFiles());
    EXPECT_EQ(enginetest::ReadAll(folder_ / "language\\!codes.lng"), enginetest::ResourceBytes("CODES", "LNG"));
    EXPECT_EQ(enginetest::ReadAll(folder_ / "language\\lng12.lng"), enginetest::ResourceBytes("LNG12", "LNG"));

    // A second run finds the folder there; the installed files are replaced.
    vq::SetupContext.InstallFileList = "lng12.lng;";
    enginetest::BoxWatcher watcher;
    EXPECT_TRUE(vq::InstallFiles());
    EXPECT_TRUE(watcher.Finish().empty());
}

TEST_F(InstallRun, LanguageFolderThatCannotBeCreatedStopsTheRun) {
    vq::SetupContext.InstallDir = folder_ / "missing\\";
    const std::string list = "vqn.pak;codes.lng;";
    vq::SetupContext.InstallFileList = list;
    enginetest::BoxWatcher watcher;
    EXPECT_FALSE(vq::InstallFiles());
    const auto boxes = watcher.Finish();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string folder = folder_ / "missing\\language\\";
    EXPECT_EQ(boxes[0].box.text, vq::SetupContext.RussianLocale ? Shown("Не удаётся создать папку " + folder + ".")
                                                                : "Can't create " + folder + ".");
    EXPECT_EQ(vq::SetupContext.InstallFileList, list) << "nothing was worked through";
    EXPECT_FALSE(enginetest::FileExists(folder_ / "missing\\vqn.pak"));
    EXPECT_TRUE(unittest::ReadProgress().visible) << "the window stays as it was";
}

}  // namespace

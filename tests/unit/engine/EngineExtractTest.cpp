// Writing one resource to a file: straight writes, the guarded replacement
// through a temporary copy, the downgrade question and every failure path.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "UnixLinks.h"
#include "driver/Commons.h"
#include "engine/SetupRim.h"
#include "support/SetupForm.h"

namespace {

using unittest::Shown;
using enginetest::WorkFolder;
using unittest::InstallFailure;

std::string DowngradeQuestion(const std::string& path, const std::string& oldText, const std::string& newText) {
    if (vq::SetupContext.RussianLocale) {
        return Shown("Устанавливаемый файл " + path +
                     "\r\nболее старой версии, чем уже установленный.\r\n\r\n"
                     "Действительно ли Вы хотите заменить уже имеющийся\r\nфайл версии " +
                     oldText + " на более старый версии " + newText + "?");
    }
    return path +
           " file installing is of older version\r\nthan the same already installed.\r\n\r\n"
           "Do you really want to replace existing\r\nnew file version " +
           oldText + " with an older file version " + newText + "?";
}

std::string QuestionCaption() { return vq::SetupContext.RussianLocale ? Shown("Резонный вопрос") : "Sound question"; }

class Extraction : public ::testing::Test {
protected:
    void SetUp() override {
        unittest::ResetSetupContext();
        vq::ShowProgress("Title", "Status");
    }
    void ExpectProgressBackBlank(const char* what) {
        const unittest::ProgressView view = unittest::ReadProgress();
        EXPECT_TRUE(view.visible) << what;
        EXPECT_EQ(view.caption, "") << what;
        EXPECT_EQ(view.statusText, "") << what;
    }
    void ExpectProgressUntouched(const char* what) {
        const unittest::ProgressView view = unittest::ReadProgress();
        EXPECT_TRUE(view.visible) << what;
        EXPECT_EQ(view.caption, "Title") << what;
        EXPECT_EQ(view.statusText, "Status") << what;
    }
    WorkFolder folder_;
};

struct Resource {
    const char* name;
    const char* type;
};

// Kinds without a version, and every kind with the guard off or no installed
// file, are written without a look at versions and without a question. A new
// file is written straight; an installed one, an executable among them, is
// replaced through the temporary copy, which is gone afterwards. An empty
// folder in the way of the temporary copy goes first.
TEST_F(Extraction, WritesWithoutAQuestion) {
    struct Case {
        const char* what;
        Resource resource;
        bool installed;
        bool guard;
    };
    const Case cases[] = {
        {"exe over an installed file", {"TOOL", "exe"}, true, true},
        {"dll over an installed file", {"lib", "dll"}, true, true},
        {"upper-case PAK over a newer installed file", {"pak299", "PAK"}, true, true},
        {"pak with the guard off", {"pak299", "pak"}, true, false},
        {"lng with the guard off", {"lng12", "lng"}, true, false},
        {"pak, nothing installed", {"pak299", "pak"}, false, true},
        {"cok, nothing installed", {"cok200", "cok"}, false, true},
        {"3bs, nothing installed", {"b3s20", "3bs"}, false, true},
        {"lng, nothing installed", {"lng12", "lng"}, false, true},
    };
    for (const Case& c : cases) {
        const std::string target = folder_ / "file.bin";
        const std::string temp = vq::TempFileNameFor(target);
        DeleteFileA(target.c_str());
        // Installed: "newer" by any version field, so a guarded write would ask.
        if (c.installed) enginetest::WriteAll(target, "VQPAK\x01\xFF\x7F[langver]\r\n999\r\n");
        ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr)) << c.what;
        enginetest::BoxWatcher watcher;
        vq::ExtractResourceFile(c.resource.name, c.resource.type, target, c.guard);
        EXPECT_TRUE(watcher.Finish().empty()) << c.what;
        EXPECT_EQ(enginetest::ReadAll(target), enginetest::ResourceBytes(c.resource.name, c.resource.type)) << c.what;
        EXPECT_EQ(GetFileAttributesA(temp.c_str()), INVALID_FILE_ATTRIBUTES) << c.what;
        ExpectProgressUntouched(c.what);
    }
}

// "~name" taken by what the installer did not make and cannot remove: a
// folder with entries, a link (to a canary, or to a canary's place where
// nothing is yet). Nothing is written through a link, nothing of the folder
// goes, and the installed file is replaced through the next temporary name,
// which is gone afterwards; a new file is written straight. A link at a new
// file's own name is never written through either.
TEST_F(Extraction, TemporaryNameTakenByWhatIsNotTheInstallers) {
    enum class InTheWay { FolderWithEntries, Link, LinkToNothing, LinkAtTheNewFile };
    struct Case {
        const char* what;
        InTheWay inTheWay;
        bool installed;
    };
    const Case cases[] = {
        {"folder with entries, installed file", InTheWay::FolderWithEntries, true},
        {"folder with entries, new file", InTheWay::FolderWithEntries, false},
        {"link to a canary, installed file", InTheWay::Link, true},
        {"link to a canary, new file", InTheWay::Link, false},
        {"link to a canary's place, installed file", InTheWay::LinkToNothing, true},
        {"link to a canary's place, new file", InTheWay::LinkToNothing, false},
        {"link to a canary's place at the new file's name", InTheWay::LinkAtTheNewFile, false},
    };
    const Resource resource = {"TOOL", "exe"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkFolder work;
        const std::string target = work / "VQuonel.exe";
        const std::string temp = vq::TempFileNameFor(target);
        const std::string canary = work / "canary.txt";
        if (c.installed) enginetest::WriteAll(target, "installed");
        const std::string linkAt = c.inTheWay == InTheWay::LinkAtTheNewFile ? target : temp;
        bool planted = true;
        switch (c.inTheWay) {
            case InTheWay::FolderWithEntries:
                planted = CreateDirectoryA(temp.c_str(), nullptr) != FALSE;
                enginetest::WriteAll(temp + "\\inside.txt", "inside");
                break;
            case InTheWay::Link:
                enginetest::WriteAll(canary, "canary");
                planted = testdriver::PlantUnixLink(vqtest::WideFromUtf8(linkAt), vqtest::WideFromUtf8(canary));
                break;
            case InTheWay::LinkToNothing:
            case InTheWay::LinkAtTheNewFile:
                // Planted while its target is there, which then goes: the link points at nothing.
                enginetest::WriteAll(canary, "canary");
                planted = testdriver::PlantUnixLink(vqtest::WideFromUtf8(linkAt), vqtest::WideFromUtf8(canary)) &&
                          DeleteFileA(canary.c_str());
                break;
        }
        if (!planted) {
            ADD_FAILURE() << "could not plant what stands in the way";
            continue;
        }
        enginetest::BoxWatcher watcher({""});
        vq::ExtractResourceFile(resource.name, resource.type, target, true);
        const auto boxes = watcher.Finish();
        if (c.inTheWay == InTheWay::LinkAtTheNewFile) {
            // Nothing can be written under a name a link holds: the file is reported.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].box.text, InstallFailure(target));
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(enginetest::ReadAll(target), enginetest::ResourceBytes(resource.name, resource.type));
            EXPECT_FALSE(enginetest::FileExists(vq::TempFileNameFor(temp))) << "the next temporary name is gone";
        }
        if (c.inTheWay == InTheWay::FolderWithEntries) {
            EXPECT_EQ(enginetest::ReadAll(temp + "\\inside.txt"), "inside");
        } else if (c.inTheWay == InTheWay::Link) {
            EXPECT_EQ(enginetest::ReadAll(canary), "canary");
        } else {
            EXPECT_EQ(GetFileAttributesA(canary.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written through the link";
        }
        if (c.inTheWay != InTheWay::FolderWithEntries) testdriver::RemoveTreeFromUnix(vqtest::WideFromUtf8(linkAt));
    }
}

// A temporary copy that an earlier, cut-off run left beside the target goes
// before the target is written, whether the target is there or not; a folder
// of that name is not the installer's and stays (the write then fails).
TEST_F(Extraction, StaleTemporaryCopyIsRemovedFirst) {
    struct Case {
        const char* what;
        Resource resource;
        bool installed;
    };
    const Case cases[] = {
        {"pak over an installed file", {"pak301", "pak"}, true},
        {"exe over an installed file", {"TOOL", "exe"}, true},
        {"pak, nothing installed", {"pak301", "pak"}, false},
    };
    for (const Case& c : cases) {
        const std::string target = folder_ / "vqm0.pak";
        const std::string temp = vq::TempFileNameFor(target);
        DeleteFileA(target.c_str());
        if (c.installed) enginetest::WriteAll(target, enginetest::PakBytes(300));
        enginetest::WriteAll(temp, std::string(4096, 's'));  // a whole earlier copy, or half of one
        enginetest::BoxWatcher watcher;
        vq::ExtractResourceFile(c.resource.name, c.resource.type, target, true);
        EXPECT_TRUE(watcher.Finish().empty()) << c.what;
        EXPECT_EQ(enginetest::ReadAll(target), enginetest::ResourceBytes(c.resource.name, c.resource.type)) << c.what;
        EXPECT_FALSE(enginetest::FileExists(temp)) << c.what;
    }
}

// Guarded kinds over an installed file whose version is not newer: replaced
// through the temporary copy (delete, rename), without a question.
TEST_F(Extraction, GuardedReplacementWithoutQuestion) {
    struct Case {
        const char* what;
        Resource resource;
        std::string installed;
        const char* file;
    };
    const Case cases[] = {
        {"pak 300 over 300", {"pak300", "pak"}, enginetest::PakBytes(300), "vqf.pak"},
        {"pak 301 over 300", {"pak301", "pak"}, enginetest::PakBytes(300), "vqf.pak"},
        {"pak 299 over an unreadable version", {"pak299", "pak"}, "short", "vqf.pak"},
        {"cok 200 over 100", {"cok200", "cok"}, std::string("VQCOK\x64\x00", 7), "x.cok"},
        {"3bs 20 over 19", {"b3s20", "3bs"}, "VQ3BS\x01\x13", "x.3bs"},
        {"lng 12 over -1", {"lng12", "lng"}, "[langver]\r\n-1\r\n", "x.lng"},
        {"lng behind a \"!\" over 99", {"codes", "lng"}, "[langver]\r\n99\r\n", "!codes.lng"},
    };
    for (const Case& c : cases) {
        const std::string target = folder_ / c.file;
        enginetest::WriteAll(target, c.installed);
        enginetest::BoxWatcher watcher;
        vq::ExtractResourceFile(c.resource.name, c.resource.type, target, true);
        EXPECT_TRUE(watcher.Finish().empty()) << c.what;
        EXPECT_EQ(enginetest::ReadAll(target), enginetest::ResourceBytes(c.resource.name, c.resource.type)) << c.what;
        EXPECT_FALSE(enginetest::FileExists(vq::TempFileNameFor(target))) << c.what;
        ExpectProgressUntouched(c.what);
    }
}

// The downgrade question: asked with the progress window hidden; Yes replaces,
// No keeps the installed file; the temporary copy goes either way and the
// progress window comes back blank.
TEST_F(Extraction, OlderFileAsksFirst) {
    struct Case {
        const char* what;
        Resource resource;
        std::string installed;
        const char* file;
        const char* oldText;
        const char* newText;
    };
    const Case cases[] = {
        {"pak", {"pak299", "pak"}, enginetest::PakBytes(300), "vqf.pak", "300", "299"},
        {"cok", {"cok200", "cok"}, std::string("VQCOK\x2C\x01", 7), "x.cok", "300", "200"},
        {"3bs", {"b3s20", "3bs"}, "VQ3BS\x01\xFF", "x.3bs", "255", "20"},
        {"lng", {"lng12", "lng"}, "[LANGVER]\r\n100\r\n", "x.lng", "100", "12"},
    };
    for (const Case& c : cases) {
        for (const bool yes : {true, false}) {
            const std::string what = std::string(c.what) + (yes ? ", Yes" : ", No");
            vq::ShowProgress("Title", "Status");
            const std::string target = folder_ / c.file;
            enginetest::WriteAll(target, c.installed);
            enginetest::BoxWatcher watcher({yes ? enginetest::YesLabel() : enginetest::NoLabel()});
            vq::ExtractResourceFile(c.resource.name, c.resource.type, target, true);
            const auto boxes = watcher.Finish();
            ASSERT_EQ(boxes.size(), 1u) << what;
            EXPECT_FALSE(boxes[0].progressVisible) << what;
            EXPECT_EQ(boxes[0].box.caption, QuestionCaption()) << what;
            EXPECT_EQ(boxes[0].box.text, DowngradeQuestion(target, c.oldText, c.newText)) << what;
            EXPECT_EQ(boxes[0].box.buttons, (std::vector<std::string>{enginetest::YesLabel(), enginetest::NoLabel()}))
                << what;
            EXPECT_EQ(enginetest::ReadAll(target),
                      yes ? enginetest::ResourceBytes(c.resource.name, c.resource.type) : c.installed)
                << what;
            EXPECT_FALSE(enginetest::FileExists(vq::TempFileNameFor(target))) << what;
            ExpectProgressBackBlank(what.c_str());
        }
    }
}

// An installed file that cannot be deleted: the message, the installed file as
// it was, and no temporary copy left behind (nothing would ever read it).
TEST_F(Extraction, ReadOnlyInstalledFileIsReportedAndKept) {
    const std::string target = folder_ / "vqf.pak";
    for (const char* resource : {"pak301", "pak299"}) {
        const bool older = std::string(resource) == "pak299";
        vq::ShowProgress("Title", "Status");
        enginetest::WriteAll(target, enginetest::PakBytes(300));
        ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
        // Older: Yes to the question, then OK to the message; else OK to the message.
        enginetest::BoxWatcher watcher(older ? std::vector<std::string>{enginetest::YesLabel(), ""}
                                             : std::vector<std::string>{""});
        vq::ExtractResourceFile(resource, "pak", target, true);
        const auto boxes = watcher.Finish();
        ASSERT_EQ(boxes.size(), older ? 2u : 1u) << resource;
        const auto& report = boxes.back();
        EXPECT_EQ(report.box.text, InstallFailure(target)) << resource;
        EXPECT_EQ(enginetest::ReadAll(target), enginetest::PakBytes(300)) << resource;
        EXPECT_FALSE(enginetest::FileExists(vq::TempFileNameFor(target))) << resource;
        if (older) {
            EXPECT_FALSE(report.progressVisible) << "the window comes back only after the message";
            ExpectProgressBackBlank(resource);
        } else {
            EXPECT_TRUE(report.progressVisible);
            ExpectProgressUntouched(resource);
        }
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(Extraction, FailuresAreReportedWithTheTargetPath) {
    struct Case {
        const char* what;
        Resource resource;
        const char* file;
        bool installed;
        bool blockTemp;  // folders with entries under every temporary name the copy may take
    };
    const Case cases[] = {
        {"a resource the installer lacks", {"NOSUCH", "pak"}, "nosuch.pak", false, false},
        {"a target that is a folder", {"TOOL", "exe"}, "folder.exe", false, false},
        {"a target in a missing folder", {"pak300", "pak"}, "missing\\vqf.pak", false, false},
        {"a temporary copy that cannot be made", {"pak301", "pak"}, "vqf.pak", true, true},
    };
    CreateDirectoryA((folder_ / "folder.exe").c_str(), nullptr);
    for (const Case& c : cases) {
        const std::string target = folder_ / c.file;
        if (c.installed) enginetest::WriteAll(target, enginetest::PakBytes(300));
        if (c.blockTemp) {
            std::string temp = target;
            for (int name = 0; name < 16; ++name) {
                temp = vq::TempFileNameFor(temp);
                CreateDirectoryA(temp.c_str(), nullptr);
                enginetest::WriteAll(temp + "\\inside.txt", "inside");
            }
        }
        enginetest::BoxWatcher watcher;
        vq::ExtractResourceFile(c.resource.name, c.resource.type, target, true);
        const auto boxes = watcher.Finish();
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].box.text, InstallFailure(target)) << c.what;
        if (c.installed) {
            EXPECT_EQ(enginetest::ReadAll(target), enginetest::PakBytes(300)) << c.what;
        }
        ExpectProgressUntouched(c.what);
    }
    EXPECT_FALSE(enginetest::FileExists(folder_ / "nosuch.pak"));
}

}  // namespace

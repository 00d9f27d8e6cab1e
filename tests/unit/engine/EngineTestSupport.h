// Helpers of the engine's tests: a fresh folder per test, whole-file reads and
// writes, test resources, and a box answerer that also notes whether the
// progress window was up when each box appeared (the helpers of every area are
// in UnitSupport.h).
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UnitSupport.h"
#include "testdriver/TestDriver.h"

namespace enginetest {

// A new, empty folder below the temporary folder (with a final "\"); removed
// with its content when the object goes.
class WorkFolder {
public:
    WorkFolder();
    ~WorkFolder();
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

void RemoveTree(const std::string& folder);
bool FileExists(const std::string& path);
std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
// The bytes of resource name/type of this test program.
std::string ResourceBytes(const char* name, const char* type);
// An 8-byte data package whose 16-bit version sits at byte offset 6.
std::string PakBytes(int version);

// "Да" / "Yes" and "Нет" / "No" in UTF-8, for the downgrade question's buttons.
std::string YesLabel();
std::string NoLabel();

// Answers this process's message boxes as vqtest::BoxAnswerer does, noting for
// each box whether the progress window was visible when it appeared, and its
// status line and bar then.
class BoxWatcher {
public:
    struct Seen {
        vqtest::MessageBoxInfo box;
        bool progressVisible = false;
        std::string status;
        int position = -1;
    };
    explicit BoxWatcher(std::vector<std::string> answers = {}, int timeoutMs = 30000);
    std::vector<Seen> Finish();

private:
    std::mutex mutex_;
    std::vector<unittest::ProgressView> progress_;  // one per box, in order
    vqtest::BoxAnswerer answerer_;       // last: it starts answering at once
};

}  // namespace enginetest

/*
 * Gives the tests throwaway folders, raw file and resource bytes, and a record of the progress
 * window behind each message box. A WorkFolder makes its folder in the constructor and hands it to
 * RemoveTree in the destructor, so handles on its files must be closed by then. BoxWatcher takes a
 * progress snapshot in the callback it gives to its answerer, and Finish then pairs boxes and
 * snapshots by index. Both sides share progress_, guarded by mutex_.
 */
#include "EngineTestSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "driver/Commons.h"

namespace enginetest {

WorkFolder::WorkFolder() {
    static int counter = 0;
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "vq-engine-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter) + "\\";
    RemoveTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
}

WorkFolder::~WorkFolder() { RemoveTree(path_); }

// The folder must end in a backslash, as the search pattern and the child paths are made by plain
// appending. Failures are ignored, so a missing folder is simply passed over.
void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = folder + name;
            // A read-only attribute would make the delete fail.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + "\\");
            } else {
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

bool FileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ResourceBytes(const char* name, const char* type) {
    const HMODULE module = GetModuleHandleA(nullptr);
    const HRSRC info = FindResourceA(module, name, type);
    if (!info) return std::string();
    const HGLOBAL data = LoadResource(module, info);
    return std::string(static_cast<const char*>(LockResource(data)), SizeofResource(module, info));
}

std::string PakBytes(int version) {
    // Six bytes come first, which puts the version at offset 6, low byte first: 300 becomes 2C 01.
    std::string bytes = "VQPAK\x01";
    bytes += static_cast<char>(version & 0xFF);
    bytes += static_cast<char>((version >> 8) & 0xFF);
    return bytes;
}

std::string YesLabel() { return vq::SetupContext.RussianLocale ? unittest::Shown("Да") : "Yes"; }
std::string NoLabel() { return vq::SetupContext.RussianLocale ? unittest::Shown("Нет") : "No"; }
BoxWatcher::BoxWatcher(std::vector<std::string> answers, int timeoutMs)
    : answerer_(std::move(answers), timeoutMs, [this](const vqtest::MessageBoxInfo&) {
          const unittest::ProgressView view = unittest::ReadProgress();
          std::lock_guard<std::mutex> lock(mutex_);
          progress_.push_back(view);
      }) {}

std::vector<BoxWatcher::Seen> BoxWatcher::Finish() {
    // A callback may still need mutex_ during this call, so the lock is taken only after it.
    const std::vector<vqtest::MessageBoxInfo> boxes = answerer_.Finish();
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Seen> seen;
    for (size_t i = 0; i < boxes.size(); ++i) {
        Seen s;
        s.box = boxes[i];
        // A box without a snapshot keeps the defaults, such as position -1.
        if (i < progress_.size()) {
            s.progressVisible = progress_[i].window && progress_[i].visible;
            s.status = progress_[i].statusText;
            s.position = progress_[i].position;
        }
        seen.push_back(s);
    }
    return seen;
}

}  // namespace enginetest

// Version fields of installed data files: a little-endian field at a fixed
// offset of a package, the "[langver]" line of a language file, and the name
// of the temporary copy beside a target.
#include "SetupRim.h"

#include <windows.h>

#include <string>

#include "driver/Commons.h"
#include "winlib/Folders.h"
#include "winlib/OwnedHandle.h"
#include "winlib/TextUtil.h"

namespace vq {

using winlib::DirectoryExists;
using winlib::FileExists;

namespace {

// A little-endian field of `width` (1 or 2) bytes at `offset` of a file opened
// without sharing; 0 when the file is missing, locked or too short.
int32_t ReadVersionField(const std::string& path, DWORD offset, DWORD width) {
    if (!FileExists(path)) return 0;
    const winlib::FileHandle file(
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    if (SetFilePointer(file.Get(), static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
    unsigned char bytes[2] = {};
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes, width, &read, nullptr) || read < width) return 0;
    int32_t value = 0;
    for (DWORD i = 0; i < width; ++i) value |= static_cast<int32_t>(bytes[i]) << (8 * i);
    return value;
}

// Reads a text file line by line; a line ends at CR LF, LF or CR. Reading past
// the end gives empty lines. The file is closed when the reader goes.
class TextLineReader {
public:
    explicit TextLineReader(const std::string& path)
        : file_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}

    bool IsOpen() const { return file_.Valid(); }
    bool Failed() const { return failed_; }

    void ReadLine(std::string& line) {
        line.clear();
        while (Fill()) {
            const char c = buffer_[position_++];
            if (c == '\n') return;
            if (c == '\r') {
                if (Fill() && buffer_[position_] == '\n') ++position_;
                return;
            }
            line += c;
        }
    }

    bool AtEnd() { return !Fill(); }

private:
    // True when a character is waiting in the buffer.
    bool Fill() {
        if (position_ < buffer_.size()) return true;
        if (atEnd_ || failed_) return false;
        buffer_.resize(64 * 1024);
        DWORD read = 0;
        if (!ReadFile(file_.Get(), &buffer_[0], static_cast<DWORD>(buffer_.size()), &read, nullptr)) {
            failed_ = true;
            read = 0;
        }
        buffer_.resize(read);
        position_ = 0;
        if (read == 0) atEnd_ = true;
        return read > 0;
    }

    winlib::FileHandle file_;
    std::string buffer_;
    size_t position_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
};

}  // namespace

int32_t ReadPakVersion(const std::string& path) { return ReadVersionField(path, 6, 2); }

int32_t ReadCokVersion(const std::string& path) { return ReadVersionField(path, 5, 2); }

int32_t Read3bsVersion(const std::string& path) { return ReadVersionField(path, 6, 1); }

int32_t ReadLanguageFileVersion(const std::string& path) {
    if (!FileExists(path)) return 0;
    int32_t version = 0;
    bool valid = false;
    {
        TextLineReader reader(path);
        if (reader.IsOpen()) {
            std::string line;
            for (;;) {
                reader.ReadLine(line);
                if (!line.empty() && line[0] == '[') {
                    line = winlib::AsciiLower(winlib::Trim(line));
                    if (line.find("langver]") == 1) {  // the version header: its value line follows
                        reader.ReadLine(line);
                        break;
                    }
                }
                if (reader.AtEnd()) break;
            }
            valid = !reader.Failed() && winlib::TryStrToInt(line, version);
        }
    }  // the file is closed before the message shows
    if (!valid) {
        ShowErrorMessage("Can't handle the language support file " + winlib::SystemText(path),
                         "Не удаётся работать с файлом языковой поддержки " + winlib::SystemText(path));
        return 0;
    }
    return version;
}

std::string TempFileNameFor(const std::string& path) {
    // The last character is never examined: "C:\A\B\" gives "C:\A\~B\".
    for (size_t k = path.size() >= 2 ? path.size() - 1 : 0; k > 0; --k) {
        if (path[k - 1] == '\\') return path.substr(0, k) + "~" + path.substr(k);
    }
    return "~" + path;
}

}  // namespace vq

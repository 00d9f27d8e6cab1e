/*
 * Tests, normalises and creates folders named by ANSI paths. IsAbsolutePath, IsDeletableFolderPath
 * and NormaliseFolderPath work on the text alone, while the remaining functions ask the system.
 * The latter two text functions call IsAbsolutePath first and rely on its answer, since they then
 * index and search the text without checking lengths again. ForceDirectories climbs from the
 * wanted folder to the nearest existing one and creates the missing levels on the way back.
 * AnsiPath turns a wide path into the kind of text the others take.
 */
#include "Folders.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "CodePageConversion.h"
#include "TextUtil.h"

namespace winlib {

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the first
    // test a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool EntryStands(const std::string& path) {
    // FindFirstFileExW fails on a name that ends in a backslash, so these are cut off first; "C:\"
    // is short enough to keep its own.
    std::string name = path;
    while (name.size() > 3 && name.back() == '\\') name.pop_back();
    if (name.empty()) return false;
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileExW(SystemText(name).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                         nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsAbsolutePath(const std::string& path) {
    if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && path[2] == '\\') return true;
    if (path.size() < 5 || path[0] != '\\' || path[1] != '\\') return false;
    // In "\\srv\data" this finds position 5. A position of 2 would mean an empty server name, and
    // "\\srv\" fails because nothing follows the backslash.
    const size_t serverEnd = path.find('\\', 2);
    return serverEnd != std::string::npos && serverEnd > 2 && serverEnd + 1 < path.size();
}

bool IsDeletableFolderPath(const std::string& path) {
    if (!IsAbsolutePath(path)) return false;
    size_t rootEnd = 3;  // "C:\"
    if (path[0] == '\\') {
        // In "\\srv\data\x" the inner search gives 5 and the outer one 10, so the part below the
        // root starts at 11.
        const size_t shareEnd = path.find('\\', path.find('\\', 2) + 1);
        if (shareEnd == std::string::npos) return false;  // "\\server\share" is the share's root
        rootEnd = shareEnd + 1;
    }
    // Further backslashes after the root name nothing, so "C:\\\" is refused just like "C:\".
    return path.find_first_not_of('\\', rootEnd) != std::string::npos;
}

namespace {

// The parameter has to be unsigned: as a signed char, a letter above 127 would be negative and
// pass for a control character.
bool IsForbiddenInName(unsigned char c) {
    return c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, with or without an extension:
// the system opens the device, never a folder of that name.
bool IsDeviceName(const std::string& step) {
    // The part before the first dot decides, without its trailing blanks: "nul.tar.gz" gives "NUL"
    // and "con .txt" gives "CON".
    std::string base = AsciiUpper(step.substr(0, step.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    // The exact length keeps "COM10" an ordinary name, and the digit test does the same for
    // "COM0".
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace

// Keeps the steps as a stack, so that ".." can take back the one before: "C:/a/./b/../c." becomes
// "C:\a\c\". `folder` is written after all steps have passed, so it is unchanged when the result
// is false.
bool NormaliseFolderPath(const std::string& path, std::string& folder) {
    std::string text = path;
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    if (!IsAbsolutePath(text)) return false;
    // The root, "C:\" or "\\server\share\"; the steps follow it.
    std::string root;
    size_t from = 0;
    if (text[0] == '\\') {
        const size_t serverEnd = text.find('\\', 2);
        // In "\\srv\\x" the two backslashes are neighbours; the share comes out empty and the path
        // is refused.
        const size_t shareEnd = text.find('\\', serverEnd + 1);
        const std::string server = text.substr(2, serverEnd - 2);
        const std::string share =
            text.substr(serverEnd + 1, shareEnd == std::string::npos ? std::string::npos : shareEnd - serverEnd - 1);
        if (server == "." || server == "?" || share.empty()) return false;  // device and literal paths
        root = "\\\\" + server + "\\" + share + "\\";
        from = shareEnd == std::string::npos ? text.size() : shareEnd + 1;
    } else {
        root = text.substr(0, 3);
        from = 3;
    }
    std::vector<std::string> steps;
    while (from < text.size()) {
        size_t end = text.find('\\', from);
        if (end == std::string::npos) end = text.size();
        std::string step = text.substr(from, end - from);
        from = end + 1;
        // "." and ".." must be dealt with before the trimming below, which would leave nothing of
        // them and refuse the path, as it does for "...".
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            // With no step left to take back, ".." is dropped: "C:\..\x" becomes "C:\x\".
            if (!steps.empty()) steps.pop_back();
            continue;
        }
        while (!step.empty() && (step.back() == ' ' || step.back() == '.')) step.pop_back();
        if (step.empty() || IsDeviceName(step)) return false;
        for (unsigned char c : step) {
            if (IsForbiddenInName(c)) return false;
        }
        steps.push_back(step);
    }
    folder = root;
    for (const std::string& step : steps) folder += step + "\\";
    return true;
}

bool ForceDirectories(const std::string& path, SECURITY_ATTRIBUTES* security, std::vector<std::string>* made) {
    std::string folder = path;
    while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();  // "C:\" keeps its "\"
    if (folder.empty()) return false;
    if (DirectoryExists(folder)) return true;
    if (folder.back() == '\\') return false;  // a root that is not there
    const size_t cut = folder.find_last_of('\\');
    if (cut != std::string::npos && cut > 0) {
        // The parent keeps its backslash: for "C:\a" it is "C:\", whereas "C:" would mean the
        // current folder of that drive. Parents are made first, which puts the outermost folder
        // first in `made`.
        if (!ForceDirectories(folder.substr(0, cut + 1), security, made)) return false;
    }
    if (CreateFolderLevel(folder, security)) {
        if (made) made->push_back(folder);
        return true;
    }
    // Creation also fails when someone else made the folder after the test above. That counts as
    // success, but the folder is not added to `made`.
    return DirectoryExists(folder);
}

// The text in the ANSI code page; False when a character has no exact form
// there (the code page's "best fit" would name another file). Most code pages
// say so through the conversion's own flags; the ones that take no flags
// (UTF-8 among them) are converted plainly and read back.
static bool ToAnsi(const wchar_t* text, std::string& out) {
    out.clear();
    const UINT codePage = GetACP();
    const bool plain = ConversionTakesNoFlags(codePage);
    const DWORD flags = plain ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    // UTF-8 refuses this pointer as well as the best-fit flag, so both are left out together.
    BOOL* const lossyOut = plain ? nullptr : &lossy;
    const int size = ConvertFromWide(codePage, flags, text, -1, nullptr, 0, nullptr, lossyOut);
    if (size <= 0 || lossy) return false;
    out.resize(size);
    if (ConvertFromWide(codePage, flags, text, -1, &out[0], size, nullptr, lossyOut) != size || lossy) {
        out.clear();
        return false;
    }
    out.resize(size - 1);  // without the terminating NUL
    // Both sides are compared with their terminating NUL, hence the + 1. A lone surrogate, for
    // example, turns into a replacement character in UTF-8 and reads back differently.
    if (plain && WideFromAnsi(out) != WideText(text, text + wcslen(text) + 1)) {
        out.clear();
        return false;
    }
    return true;
}

std::string AnsiPath(const wchar_t* path) {
    std::string ansi;
    if (ToAnsi(path, ansi)) return ansi;
    const DWORD size = GetShortPathNameW(path, nullptr, 0);
    if (size == 0) return std::string();
    WideText shortPath(size, L'\0');
    const DWORD length = GetShortPathNameW(path, shortPath.data(), size);
    // The first call returns the size with the NUL, this one the length without it. A length that
    // reaches `size` means the name has grown in between and the buffer was not filled.
    if (length == 0 || length >= size) return std::string();
    return ToAnsi(shortPath.data(), ansi) ? ansi : std::string();
}

}  // namespace winlib

// Version probes of data files, the language file's version line, the name of
// the temporary copy and the meaning of a file-list entry.
#include <gtest/gtest.h>

#include <cstdint>

#include "EngineTestSupport.h"
#include "driver/Commons.h"
#include "engine/SetupRim.h"

namespace {

using enginetest::WorkFolder;

using Probe = int32_t (*)(const std::string&);

// Each case writes its bytes to a file and runs one probe on it. A file that ends before its field
// is complete reads as 0, not as a partial value: the pak cut to 7 bytes still holds 0x2C at
// offset 6, yet gives 0 and not 44.
TEST(VersionProbes, FixedOffsetFields) {
    struct Case {
        const char* what;
        std::string bytes;
        Probe probe;
        int32_t expected;
    };
    // The explicit lengths are needed because the first byte is zero: without them the strings
    // would be empty. Bytes 2C 01 at offset 6, low byte first, make 0x012C, which is 300. The cok
    // probe starts one byte earlier on the same data, takes 05 2C and gets 0x2C05.
    const std::string b300 = std::string("\x00\x01\x02\x03\x04\x05\x2C\x01", 8);
    const std::string cok300 = std::string("\x00\x01\x02\x03\x04\x2C\x01", 7);
    const std::string max3bs = std::string("\x00\x01\x02\x03\x04\x05\xFF\x7F", 8);
    const Case cases[] = {
        {"pak bytes 6 and 7", b300, vq::ReadPakVersion, 300},
        {"pak of 7 bytes: only one byte at offset 6", b300.substr(0, 7), vq::ReadPakVersion, 0},
        {"pak with a long tail", b300 + std::string(100, '\xEE'), vq::ReadPakVersion, 300},
        {"pak 0xFFFF is unsigned", std::string(6, 'p') + "\xFF\xFF", vq::ReadPakVersion, 65535},
        {"cok bytes 5 and 6", cok300, vq::ReadCokVersion, 300},
        {"cok reads one byte before the pak field", b300, vq::ReadCokVersion, 0x2C05},
        {"cok of 6 bytes", cok300.substr(0, 6), vq::ReadCokVersion, 0},
        {"3bs one byte at offset 6", max3bs, vq::Read3bsVersion, 255},
        {"3bs of exactly 7 bytes", max3bs.substr(0, 7), vq::Read3bsVersion, 255},
        {"3bs of 6 bytes", max3bs.substr(0, 6), vq::Read3bsVersion, 0},
        {"empty file", std::string(), vq::ReadPakVersion, 0},
    };
    WorkFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder / "probe.bin";
        enginetest::WriteAll(path, c.bytes);
        EXPECT_EQ(c.probe(path), c.expected) << c.what;
    }
}

TEST(VersionProbes, MissingLockedAndFolderReadAsZero) {
    WorkFolder folder;
    const std::string path = folder / "held.pak";
    enginetest::WriteAll(path, enginetest::PakBytes(300));
    const Probe probes[] = {vq::ReadPakVersion, vq::ReadCokVersion, vq::Read3bsVersion};
    for (Probe probe : probes) {
        EXPECT_EQ(probe(folder / "missing.pak"), 0);
        EXPECT_EQ(probe(folder.Path()), 0) << "a folder is no file";
    }
    EXPECT_EQ(vq::ReadPakVersion(path), 300);
    // This handle lets others read, so an open that shared reading would succeed. The probes get 0
    // because they ask for no sharing, which conflicts with the read access already held here.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (Probe probe : probes) EXPECT_EQ(probe(path), 0) << "the probe opens without sharing";
    // Closed before the last read, which needs the file free again, and before WorkFolder's
    // destructor, which could not delete a file held without delete sharing.
    CloseHandle(held);
    EXPECT_EQ(vq::ReadPakVersion(path), 300) << "the probe closed its own handle";
}

TEST(LanguageFileVersion, HeaderAndValueLine) {
    struct Case {
        const char* what;
        std::string content;
        int32_t expected;  // a message is expected exactly when this is 0
    };
    // With a header the version is the line after it; without one it is the last line. Two of the
    // rejected headers are therefore followed by a line "end", which is no number: had "
    // [langver]" counted, the result would be 5 instead of 0. The value may be signed, or
    // hexadecimal with $ or 0x ($1F is 31), and must fit 32 bits, so 2147483648, one above the
    // maximum, gives 0.
    const Case cases[] = {
        {"header and value", "[LangVer]\r\n12\r\n", 12},
        {"header in any case, text behind it", "x=1\r\n[LANGVER] 2012 edition\r\n-42\r\n[other]\r\n", -42},
        {"header with blanks behind the bracket", "[langver]   \t\r\n7\r\n", 7},
        {"LF line ends", "[langver]\n$1F\n", 31},
        {"CR line ends", "[langver]\r0x10\r", 16},
        {"only the first header counts", "[langver]\r\n3\r\n[langver]\r\n4\r\n", 3},
        {"value with leading spaces and sign", "[langver]\r\n   +9", 9},
        {"no header: the last line", "first\r\nsecond\r\n7", 7},
        {"no header: the last line after a section", "[main]\r\n7\r\n", 7},
        {"value with a trailing blank", "[langver]\r\n12 \r\n", 0},
        {"header as the last line", "a\r\n[langver]", 0},
        {"header preceded by a blank is none", " [langver]\r\n5\r\nend", 0},
        {"[lang ver] is no header", "[lang ver]\r\n5\r\nend", 0},
        {"langver] must stand right behind the bracket", "[  langver]\r\n5\r\n", 5},
        {"empty file", "", 0},
        {"value out of range", "[langver]\r\n2147483648\r\n", 0},
    };
    unittest::ResetSetupContext();
    WorkFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder / "lang.lng";
        enginetest::WriteAll(path, c.content);
        vqtest::BoxAnswerer answerer({});
        const int32_t version = vq::ReadLanguageFileVersion(path);
        const auto boxes = answerer.Finish();
        EXPECT_EQ(version, c.expected) << c.what;
        if (c.expected != 0) {
            EXPECT_TRUE(boxes.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, vq::SetupContext.RussianLocale
                                     ? unittest::Shown("Не удаётся работать с файлом языковой поддержки " + path)
                                     : "Can't handle the language support file " + path)
            << c.what;
        // Deleting fails while a handle without delete sharing is open, so this checks that the
        // failing path lets go of the file too.
        EXPECT_TRUE(DeleteFileA(path.c_str())) << "the file was closed: " << c.what;
    }
}

TEST(LanguageFileVersion, MissingFileIsZeroWithoutMessageAndLockedFileIsReported) {
    unittest::ResetSetupContext();
    WorkFolder folder;
    {
        vqtest::BoxAnswerer answerer({});
        EXPECT_EQ(vq::ReadLanguageFileVersion(folder / "none.lng"), 0);
        EXPECT_TRUE(answerer.Finish().empty());
    }
    const std::string path = folder / "held.lng";
    enginetest::WriteAll(path, "[langver]\r\n5\r\n");
    // Share mode 0 refuses every further open for reading, so the file exists but cannot be read.
    // Its content is a valid version 5, which rules out a parse failure as the reason for the
    // message.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    vqtest::BoxAnswerer answerer({});
    EXPECT_EQ(vq::ReadLanguageFileVersion(path), 0);
    EXPECT_EQ(answerer.Finish().size(), 1u) << "an existing file that cannot be opened is reported";
    CloseHandle(held);
}

TEST(TempFileName, TildeBehindTheLastBackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\A\\b.pak", "C:\\A\\~b.pak"},
        {"C:\\Program Files\\VQuonel\\vqf.pak", "C:\\Program Files\\VQuonel\\~vqf.pak"},
        {"b.pak", "~b.pak"},
        {"C:\\A\\B\\", "C:\\A\\~B\\"},
        {"\\", "~\\"},
        {"\\x", "\\~x"},
        {"", "~"},
    };
    for (const auto& c : cases) EXPECT_EQ(vq::TempFileNameFor(c.first), c.second) << c.first;
}

// The last dot splits name from type, so sub\a.b.pak gives a.b and pak. An entry with a backslash
// is its own target; the others are appended to dir, which ends in a backslash, even D:y.cok with
// its drive letter. Type lng goes to the language subfolder, where codes also gets a ! before its
// name. The type is compared with case: X.LNG stays in dir itself.
TEST(FileListEntry, NameTypeAndTarget) {
    struct Case {
        const char* entry;
        const char* name;
        const char* type;
        const char* target;
    };
    const std::string dir = "C:\\Program Files\\VQuonel\\";
    const Case cases[] = {
        {"VQuonel.exe", "VQuonel", "exe", "C:\\Program Files\\VQuonel\\VQuonel.exe"},
        {"vqf.pak", "vqf", "pak", "C:\\Program Files\\VQuonel\\vqf.pak"},
        {"vqm0.pak", "vqm0", "pak", "C:\\Program Files\\VQuonel\\vqm0.pak"},
        {"uninstall.exe", "uninstall", "exe", "C:\\Program Files\\VQuonel\\uninstall.exe"},
        {"riched32.dll", "riched32", "dll", "C:\\Program Files\\VQuonel\\riched32.dll"},
        {"codes.lng", "codes", "lng", "C:\\Program Files\\VQuonel\\language\\!codes.lng"},
        {"russian.lng", "russian", "lng", "C:\\Program Files\\VQuonel\\language\\russian.lng"},
        {"X.LNG", "X", "LNG", "C:\\Program Files\\VQuonel\\X.LNG"},
        {"C:\\Data\\x.pak", "x", "pak", "C:\\Data\\x.pak"},
        {"sub\\a.b.pak", "a.b", "pak", "sub\\a.b.pak"},
        {"D:y.cok", "y", "cok", "C:\\Program Files\\VQuonel\\D:y.cok"},
        {"noext", "noext", "", "C:\\Program Files\\VQuonel\\noext"},
        {".pak", "", "pak", "C:\\Program Files\\VQuonel\\.pak"},
        {"", "", "", "C:\\Program Files\\VQuonel\\"},
    };
    for (const Case& c : cases) {
        const vq::FileListEntry e = vq::DeriveFileListEntry(c.entry, dir);
        EXPECT_EQ(e.ResourceName, c.name) << c.entry;
        EXPECT_EQ(e.ResourceType, c.type) << c.entry;
        EXPECT_EQ(e.TargetPath, c.target) << c.entry;
    }
    // "codes" in the folder above the entry is not the code table's name.
    EXPECT_EQ(vq::DeriveFileListEntry("codes.lng", "D:\\Barcodes Quonel\\").TargetPath,
              "D:\\Barcodes Quonel\\language\\!codes.lng");
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "driver/Commons.h"
#include "product/RegistryView.h"
#include "support/WinVer.h"

namespace {

// Recorded inputs of one machine.
struct Recorded : vq::WindowsFacts {
    bool haveRecord = true;
    bool extended = true;
    DWORD major = 6, minor = 2, build = 9200, platform = VER_PLATFORM_WIN32_NT;
    std::string csd;
    WORD suite = 0;
    BYTE productType = VER_NT_WORKSTATION;
    WORD arch = 9;
    std::map<int, int> metrics;
    bool hasProductName = true;
    std::string productName = "Windows 10 Pro";
    bool hasProductType = false;
    std::string productTypeText;
    DWORD productTypeKind = REG_SZ;
    bool hotfix = false;
    std::string ver = "\r\nMicrosoft Windows [Version 10.0.19045.3803]\r\n";
    int verCaptures = 0;

    bool Version(OSVERSIONINFOEXA& info, bool& ext) override {
        if (!haveRecord) return false;
        std::memset(&info, 0, sizeof(info));
        info.dwMajorVersion = major;
        info.dwMinorVersion = minor;
        info.dwBuildNumber = build;
        info.dwPlatformId = platform;
        std::strncpy(info.szCSDVersion, csd.c_str(), sizeof(info.szCSDVersion) - 1);
        info.wSuiteMask = suite;
        info.wProductType = productType;
        ext = extended;
        return true;
    }
    WORD NativeArchitecture() override { return arch; }
    int Metric(int index) override { return metrics.count(index) ? metrics[index] : 0; }
    bool ProductName(std::string& value) override {
        if (hasProductName) value = productName;
        return hasProductName;
    }
    bool ProductOptionsType(std::string& value, DWORD& type) override {
        value = productTypeText;
        type = productTypeKind;
        return hasProductType;
    }
    bool HasHotfixQ246009() override { return hotfix; }
    std::string VerText() override {
        ++verCaptures;
        return ver;
    }
};

struct NameCase {
    const char* what;
    void (*setup)(Recorded&);
    const char* name;
    bool is64;
};

const NameCase kNameCases[] = {
    {"Windows 10 on x64 reporting 6.2", [](Recorded&) {}, "Windows 10 Pro 64-bit", true},
    {"Windows 10 on x86", [](Recorded& r) { r.arch = 0; }, "Windows 10 Pro 32-bit", false},
    {"version 6 on ARM64 gets no bitness word", [](Recorded& r) { r.arch = 12; }, "Windows 10 Pro", false},
    {"Windows 7 x64 with service pack",
     [](Recorded& r) {
         r.minor = 1;
         r.productName = "Windows 7 Ultimate";
         r.csd = "Service Pack 1";
     },
     "Windows 7 Ultimate 64-bit Service Pack 1", true},
    {"ProductName missing keeps the version word",
     [](Recorded& r) {
         r.hasProductName = false;
         r.ver = "\r\nMicrosoft Windows [Version 6.2.9200]\r\n";
     },
     "Microsoft Windows 8  64-bit", true},
    {"Wine's ver text", [](Recorded& r) { r.ver = "\r\nMicrosoft Windows 10.0.18362\r\n"; r.hasProductName = false; },
     "Microsoft Windows 10  64-bit", true},
    {"ver text matching no test takes the number form",
     [](Recorded& r) {
         r.hasProductName = false;
         r.ver = "\r\nMicrosoft Windows [Version 12.0.1]\r\n";
     },
     "Microsoft Windows 12  64-bit", true},
    {"no ion in the ver text: number from position 4",
     [](Recorded& r) {
         r.hasProductName = false;
         r.ver = "abc7.1";
     },
     "Microsoft Windows 7  64-bit", true},
    {"failed capture gives an empty number",
     [](Recorded& r) {
         r.hasProductName = false;
         r.ver = "\r\n";
     },
     "Microsoft Windows   64-bit", true},
    {"server 6.2 with 6.3 in ver",
     [](Recorded& r) {
         r.productType = VER_NT_SERVER;
         r.hasProductName = false;
         r.ver = "Microsoft Windows [Version 6.3.9600]";
     },
     "Microsoft Windows Server 2012 R2  64-bit", true},
    {"XP Professional x64 does not count as 64-bit",
     [](Recorded& r) {
         r.major = 5;
         r.csd = "Service Pack 2";
     },
     "Microsoft Windows XP Professional x64 Service Pack 2", false},
    {"XP Home",
     [](Recorded& r) {
         r.major = 5;
         r.minor = 1;
         r.arch = 0;
         r.suite = 0x0200;
         r.csd = "Service Pack 3";
     },
     "Microsoft Windows XP Home Service Pack 3", false},
    {"XP Media Center before Home",
     [](Recorded& r) {
         r.major = 5;
         r.minor = 1;
         r.arch = 0;
         r.suite = 0x0200;
         r.metrics[87] = 1;
     },
     "Microsoft Windows XP Media Center", false},
    {"Server 2003 R2 Enterprise x64",
     [](Recorded& r) {
         r.major = 5;
         r.productType = VER_NT_SERVER;
         r.suite = 0x0002;
         r.metrics[89] = 1;
     },
     "Microsoft Windows Server 2003 R2 Enterprise x64", false},
    {"Server 2003 Web edition on x86",
     [](Recorded& r) {
         r.major = 5;
         r.productType = VER_NT_SERVER;
         r.arch = 0;
         r.suite = 0x0400;
     },
     "Microsoft Windows Server 2003 Web", false},
    {"Server 2003 on an unknown architecture",
     [](Recorded& r) {
         r.major = 5;
         r.productType = VER_NT_SERVER;
         r.arch = 5;
     },
     "Microsoft Windows Server 2003 Unknown on Architecture 0x5", false},
    {"Storage Server 2003",
     [](Recorded& r) {
         r.major = 5;
         r.productType = VER_NT_SERVER;
         r.arch = 0;
         r.suite = 0x2000;
     },
     "Microsoft Windows Storage Server 2003Standard", false},
    {"Windows 2000 Datacenter",
     [](Recorded& r) {
         r.major = 5;
         r.minor = 0;
         r.productType = VER_NT_DOMAIN_CONTROLLER;
         r.suite = 0x0080 | 0x0002;
     },
     "Microsoft Windows 2000 Datacenter Server", false},
    {"NT 4 Service Pack 6a",
     [](Recorded& r) {
         r.major = 4;
         r.minor = 0;
         r.arch = 0;
         r.csd = "Service Pack 6";
         r.hotfix = true;
     },
     "Microsoft Windows NT Workstation Service Pack 6a", false},
    {"NT 4 Service Pack 6 without the hotfix",
     [](Recorded& r) {
         r.major = 4;
         r.minor = 0;
         r.arch = 0;
         r.csd = "Service Pack 6";
     },
     "Microsoft Windows NT Workstation Service Pack 6", false},
    {"NT 4 plain record: ProductType SERVERNT",
     [](Recorded& r) {
         r.major = 4;
         r.minor = 0;
         r.arch = 0;
         r.extended = false;
         r.hasProductType = true;
         r.productTypeText = "servernt";
     },
     "Microsoft Windows NT Advanced Server", false},
    {"plain record: ProductType of another type appends nothing",
     [](Recorded& r) {
         r.major = 4;
         r.minor = 0;
         r.arch = 0;
         r.extended = false;
         r.hasProductType = true;
         r.productTypeText = "WINNT";
         r.productTypeKind = REG_BINARY;
     },
     "Microsoft Windows NT ", false},
    {"plain record on version 6 skips ProductName",
     [](Recorded& r) {
         r.minor = 1;
         r.extended = false;
         r.hasProductType = true;
         r.productTypeText = "Something";
     },
     "Microsoft Windows Server 2008 R2 Unknown", false},
    {"unknown major version uses ver's number",
     [](Recorded& r) {
         r.major = 11;
         r.minor = 0;
     },
     "Microsoft Windows 10 Unknown Workstation", false},
    {"Windows 10 reporting 10.0 on a server",
     [](Recorded& r) {
         r.major = 10;
         r.minor = 0;
         r.productType = VER_NT_SERVER;
     },
     "Microsoft Windows Server 2016 Unknown Server", false},
    {"product type 0 gets Unknown",
     [](Recorded& r) {
         r.major = 10;
         r.minor = 0;
         r.productType = 0;
     },
     "Microsoft Windows Server 2016 Unknown", false},
    {"blank service pack is left out",
     [](Recorded& r) { r.csd = "  "; }, "Windows 10 Pro 64-bit", true},
    {"Windows 95 OSR 2.5",
     [](Recorded& r) {
         r.platform = VER_PLATFORM_WIN32_WINDOWS;
         r.major = 4;
         r.minor = 0;
         r.build = 0x04000000 | 1214;
         r.csd = " C";
     },
     "Microsoft Windows 95 OSR 2.5  C", false},
    {"Windows 95 OSR 1",
     [](Recorded& r) {
         r.platform = VER_PLATFORM_WIN32_WINDOWS;
         r.major = 4;
         r.minor = 0;
         r.build = 950;
         r.csd = " A";
     },
     "Microsoft Windows 95 OSR 1  A", false},
    {"Windows 98 SE by the whole build number",
     [](Recorded& r) {
         r.platform = VER_PLATFORM_WIN32_WINDOWS;
         r.major = 4;
         r.minor = 10;
         r.build = 2222;
     },
     "Microsoft Windows 98 SE", false},
    {"Windows 98 with a high build word is not SE",
     [](Recorded& r) {
         r.platform = VER_PLATFORM_WIN32_WINDOWS;
         r.major = 4;
         r.minor = 10;
         r.build = 0x040A0000 | 2222;
     },
     "Microsoft Windows 98", false},
    {"Windows Millennium",
     [](Recorded& r) {
         r.platform = VER_PLATFORM_WIN32_WINDOWS;
         r.major = 4;
         r.minor = 90;
     },
     "Microsoft Windows Millennium", false},
    {"no version record", [](Recorded& r) { r.haveRecord = false; }, "unknown", false},
    {"unknown platform", [](Recorded& r) { r.platform = 3; }, "unknown", false},
};

TEST(WindowsName, FollowsTheNamingTables) {
    for (const NameCase& c : kNameCases) {
        Recorded facts;
        c.setup(facts);
        bool is64 = false;
        EXPECT_EQ(vq::GetWindowsName(facts, is64), c.name) << c.what;
        EXPECT_EQ(is64, c.is64) << c.what;
    }
}

// The uninstaller looks for the entry by a rule of a few facts it gets
// cheaply; on every machine of the naming tables, and on a few more that only
// the rule's facts tell apart, it must pick the view that the installer's
// " 64" in the name picks.
TEST(RegistryView, TheUninstallersRuleAgreesWithTheInstallersName) {
    std::vector<std::pair<const char*, void (*)(Recorded&)>> machines;
    for (const NameCase& c : kNameCases) machines.emplace_back(c.what, c.setup);
    machines.emplace_back("x64 reporting 10.0, as to a program whose manifest claims Windows 10", [](Recorded& r) {
        r.major = 10;
        r.minor = 0;
    });
    machines.emplace_back("x64 reporting 6.1 without the extended record", [](Recorded& r) {
        r.minor = 1;
        r.extended = false;
    });
    machines.emplace_back("Itanium reporting 6.1", [](Recorded& r) {
        r.minor = 1;
        r.arch = 6;
        r.productType = VER_NT_SERVER;
    });
    for (const auto& [what, setup] : machines) {
        Recorded facts;
        setup(facts);
        bool is64 = false;
        vq::GetWindowsName(facts, is64);
        const product::WindowsSeen seen = {facts.haveRecord && facts.platform == VER_PLATFORM_WIN32_NT,
                                           facts.haveRecord && facts.extended, facts.major, facts.arch};
        EXPECT_EQ(product::EntryIn64BitView(seen), is64) << what;
    }
}

TEST(WindowsName, CapturesVerOnlyWhereItsTextCanReachTheName) {
    bool is64 = false;
    Recorded win7;
    win7.minor = 1;
    win7.hasProductName = false;
    vq::GetWindowsName(win7, is64);
    EXPECT_EQ(win7.verCaptures, 0) << "6.1 has a fixed word";

    Recorded win10;
    vq::GetWindowsName(win10, is64);
    EXPECT_EQ(win10.verCaptures, 0) << "ProductName replaces the word that ver would choose";

    Recorded win10WithoutName;
    win10WithoutName.hasProductName = false;
    vq::GetWindowsName(win10WithoutName, is64);
    EXPECT_EQ(win10WithoutName.verCaptures, 1);

    Recorded plainRecord;  // no extended record: the word stays in the name
    plainRecord.extended = false;
    vq::GetWindowsName(plainRecord, is64);
    EXPECT_EQ(plainRecord.verCaptures, 1);
}

TEST(WindowsName, UnknownLeavesTheFlagAlone) {
    Recorded facts;
    facts.haveRecord = false;
    bool is64 = true;
    EXPECT_EQ(vq::GetWindowsName(facts, is64), "unknown");
    EXPECT_TRUE(is64);
}

TEST(CaptureLines, EveryLineEndsWithCrLfAndThereIsAtLeastOne) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "\r\n"},
        {"\r\nMicrosoft Windows 10.0.18362\r\n", "\r\nMicrosoft Windows 10.0.18362\r\n"},
        {"one", "one\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\n\r\nb", "a\r\n\r\nb\r\n"},
        {"a\rb", "a\r\nb\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(vq::JoinOutputLines(c.in), c.out) << c.in;
}

TEST(VerNumber, TakesTheTextBetweenIonAndTheFirstDot) {
    EXPECT_EQ(vq::VerNumber("Microsoft Windows [Version 10.0.19045.3803]"), "10");
    EXPECT_EQ(vq::VerNumber("abc7.1"), "7");
    EXPECT_EQ(vq::VerNumber("1.2 Version 10.0"), "");  // the dot lies before the start
    EXPECT_EQ(vq::VerNumber("no dot at all"), "");
}

// Against the live system of the prefix the test runs in.
TEST(WindowsNameLive, TellsTheBitnessOfThePrefix) {
    const char* prefix = std::getenv("VQ_TEST_PREFIX");
    ASSERT_NE(prefix, nullptr);
    vq::SetupContext.Is64BitWindows = false;
    const std::string name = vq::GetWindowsName();
    EXPECT_EQ(vq::SetupContext.Is64BitWindows, std::string(prefix) == "win64") << name;
    EXPECT_NE(name.find("Windows 10"), std::string::npos) << name;
}

TEST(WindowsNameLive, CapturesVerThroughThePipe) {
    const std::string text = vq::CaptureCommandOutput("ver");
    EXPECT_NE(text.find("Microsoft Windows"), std::string::npos) << text;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

}  // namespace

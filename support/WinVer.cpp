#include "WinVer.h"

#include <cstdio>
#include <cstring>

#include "driver/Commons.h"
#include "winlib/OwnedHandle.h"
#include "winlib/TextUtil.h"

namespace vq {

namespace {

constexpr int kServerR2 = 89;     // SM_SERVERR2
constexpr int kStarter = 88;      // SM_STARTER
constexpr int kMediaCenter = 87;  // SM_MEDIACENTER
constexpr int kTabletPc = 86;     // SM_TABLETPC

constexpr WORD kSuiteEnterprise = 0x0002;
constexpr WORD kSuiteEmbeddedNt = 0x0040;
constexpr WORD kSuiteDatacenter = 0x0080;
constexpr WORD kSuitePersonal = 0x0200;
constexpr WORD kSuiteBlade = 0x0400;
constexpr WORD kSuiteStorageServer = 0x2000;
constexpr WORD kSuiteComputeServer = 0x4000;

constexpr WORD kArchIntel = 0;
constexpr WORD kArchIa64 = 6;
constexpr WORD kArchAmd64 = 9;

// Table of the Windows 95 family.
std::string Windows9xWord(const OSVERSIONINFOEXA& v) {
    const DWORD build = v.dwBuildNumber & 0xFFFF;
    const char letter = std::strlen(v.szCSDVersion) >= 2 ? v.szCSDVersion[1] : '\0';
    if (v.dwMajorVersion != 4) return "Unknown 9x";
    switch (v.dwMinorVersion) {
        case 0:
        case 3:
            if (build == 1111) return "95 OSR 2.0";
            if (build == 1212 || build == 1213) return "95 OSR 2.1";
            if (build == 1214) return letter == 'C' ? "95 OSR 2.5" : "95 OSR 2.1";
            if (build > 1080) return "95 OSR 2.x";
            if (letter == 'A' || letter == 'W') return "95 OSR 1";
            return "95";
        case 10:
            return (v.dwBuildNumber == 2222 || letter == 'A' || letter == 'B') ? "98 SE" : "98";
        case 90:
            return "Millennium";
        default:
            return "Unknown 9x";
    }
}

// Version word of the NT family. `ver` is captured on first use only.
std::string NtVersionWord(WindowsFacts& facts, const OSVERSIONINFOEXA& v, WORD arch) {
    const bool workstation = v.wProductType == VER_NT_WORKSTATION;
    auto pick = [workstation](const char* ws, const char* other) { return std::string(workstation ? ws : other); };
    auto numbered = [&](const std::string& verText) {
        const std::string number = VerNumber(verText);
        return workstation ? number + " " : "Server " + number + " ";
    };
    const DWORD major = v.dwMajorVersion;
    const DWORD minor = v.dwMinorVersion;
    if (major == 3 || major == 4) return "NT ";
    if (major == 5) {
        if (minor == 0) return "2000 ";
        if (minor == 1) return "XP ";
        if (minor == 2) {
            if (facts.Metric(kServerR2) != 0) return "Server 2003 R2 ";
            if (v.wSuiteMask == kSuiteStorageServer) return "Storage Server 2003";
            if (arch == kArchAmd64) return pick("XP ", "Server 2003 ");
            return "Server 2003 ";
        }
        return "Unknown version ";
    }
    if (major == 6) {
        switch (minor) {
            case 0: return pick("Vista ", "Server 2008 ");
            case 1: return pick("7 ", "Server 2008 R2 ");
            case 2: {
                const std::string verText = facts.VerText();
                if (verText.find(" 6.2") != std::string::npos) return pick("8 ", "Server 2012 ");
                if (verText.find(" 6.3") != std::string::npos) return pick("8.1 ", "Server 2012 R2 ");
                if (verText.find(" 10") != std::string::npos) return pick("10 ", "Server 10 ");
                return numbered(verText);
            }
            case 3: return pick("8.1 ", "Server 2012 R2 ");
            default: return std::string();
        }
    }
    if (major == 10) return minor == 0 ? pick("10 ", "Server 2016 ") : std::string();
    return numbered(facts.VerText());
}

// Edition from the extended record when the major version is not 6.
std::string NtEdition(WindowsFacts& facts, const OSVERSIONINFOEXA& v, WORD arch) {
    const DWORD major = v.dwMajorVersion;
    const DWORD minor = v.dwMinorVersion;
    const WORD suite = v.wSuiteMask;
    const BYTE type = v.wProductType;
    if (type == VER_NT_WORKSTATION) {
        if (major == 4) return "Workstation";
        if (major == 5) {
            if (minor == 2 && arch == kArchAmd64) return "Professional x64";
            if (facts.Metric(kStarter) != 0) return "Starter";
            if (facts.Metric(kMediaCenter) != 0) return "Media Center";
            if (facts.Metric(kTabletPc) != 0) return "Tablet PC";
            if (suite & kSuitePersonal) return "Home";
            if (suite & kSuiteEmbeddedNt) return "Embedded";
            return "Professional";
        }
        return "Unknown Workstation";
    }
    if (type == VER_NT_DOMAIN_CONTROLLER || type == VER_NT_SERVER) {
        if (major == 4) return (suite & kSuiteEnterprise) ? "Server 4.0 Enterprise" : "Server 4.0";
        if (major == 5 && minor == 0) {
            if (suite & kSuiteDatacenter) return "Datacenter Server";
            if (suite & kSuiteEnterprise) return "Advanced Server";
            return "Server";
        }
        if (major == 5 && minor == 2) {
            switch (arch) {
                case kArchIntel:
                    if (suite & kSuiteComputeServer) return "Computer Cluster";
                    if (suite & kSuiteDatacenter) return "Datacenter";
                    if (suite & kSuiteEnterprise) return "Enterprise";
                    if (suite == kSuiteBlade) return "Web";
                    return "Standard";
                case kArchIa64:
                    if (suite & kSuiteDatacenter) return "Datacenter for Itanium-based Systems";
                    if (suite & kSuiteEnterprise) return "Enterprise for Itanium-based Systems";
                    return "Standard Itanium-based";
                case kArchAmd64:
                    if (suite & kSuiteDatacenter) return "Datacenter x64";
                    if (suite & kSuiteEnterprise) return "Enterprise x64";
                    return "Standard x64";
                default: {
                    std::string hex;
                    for (unsigned value = arch; hex.empty() || value != 0; value >>= 4) {
                        hex.insert(hex.begin(), "0123456789abcdef"[value & 0xF]);
                    }
                    return "Unknown on Architecture 0x" + hex;
                }
            }
        }
        return type == VER_NT_SERVER ? "Unknown Server" : "Unknown Domain controller";
    }
    return "Unknown";
}

// Edition from "ProductType" when only the plain record could be had.
std::string ProductOptionsEdition(WindowsFacts& facts) {
    std::string value;
    DWORD type = 0;
    if (!facts.ProductOptionsType(value, type) || type != REG_SZ) return std::string();
    const std::string upper = winlib::AsciiUpper(value);
    if (upper == "WINNT") return "Workstation";
    if (upper == "LANMANNT") return "Server";
    if (upper == "SERVERNT") return "Advanced Server";
    return "Unknown";
}

}  // namespace

std::string VerNumber(const std::string& verText) {
    const size_t ion = verText.find("ion");
    const size_t start = ion == std::string::npos ? 3 : ion + 4;  // zero-based: past "ion" and one more
    const size_t dot = verText.find('.');
    if (dot == std::string::npos || dot < start) return std::string();
    return verText.substr(start, dot - start);
}

bool QueryWindowsVersion(WindowsFacts& facts, std::string& name, std::string& servicePack) {
    OSVERSIONINFOEXA v;
    std::memset(&v, 0, sizeof(v));
    bool extended = false;
    if (!facts.Version(v, extended)) return false;
    if (!extended) {
        v.wSuiteMask = 0;
        v.wProductType = 0;
    }
    const WORD arch = facts.NativeArchitecture();
    name = "Microsoft Windows ";
    if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        name += Windows9xWord(v);
        servicePack = v.szCSDVersion;
        return true;
    }
    if (v.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;

    if (extended && v.dwMajorVersion == 6) {
        // "ProductName" replaces the whole name, version word included, so the
        // word (and with it the "ver" capture, a process start) is built only
        // when that value is missing.
        std::string productName;
        if (facts.ProductName(productName)) name = productName;
        else name += NtVersionWord(facts, v, arch);
        if (arch == kArchAmd64) name += " 64-bit";
        else if (arch == kArchIntel) name += " 32-bit";
    } else if (extended) {
        name += NtVersionWord(facts, v, arch);
        name += NtEdition(facts, v, arch);
    } else {
        name += NtVersionWord(facts, v, arch);
        name += ProductOptionsEdition(facts);
    }

    servicePack = v.szCSDVersion;
    if (v.dwMajorVersion == 4 && servicePack == "Service Pack 6" && facts.HasHotfixQ246009()) {
        servicePack = "Service Pack 6a";
    }
    return true;
}

std::string GetWindowsName(WindowsFacts& facts, bool& is64Bit) {
    std::string name;
    std::string servicePack;
    if (!QueryWindowsVersion(facts, name, servicePack)) return "unknown";
    std::string result = name;
    if (!winlib::Trim(servicePack).empty()) result += " " + servicePack;
    is64Bit = result.find(" 64") != std::string::npos;
    return result;
}

bool QueryWindowsVersion(std::string& name, std::string& servicePack) {
    SystemWindowsFacts facts;
    return QueryWindowsVersion(facts, name, servicePack);
}

std::string GetWindowsName() {
    SystemWindowsFacts facts;
    return GetWindowsName(facts, SetupContext.Is64BitWindows);
}

// ---- the live system ----

bool SystemWindowsFacts::Version(OSVERSIONINFOEXA& info, bool& extended) {
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
        extended = true;
        return true;
    }
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    extended = false;
    return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) != FALSE;
#pragma GCC diagnostic pop
}

WORD SystemWindowsFacts::NativeArchitecture() {
    SYSTEM_INFO info;
    std::memset(&info, 0, sizeof(info));
    using NativeInfoFn = void(WINAPI*)(SYSTEM_INFO*);
    auto native = reinterpret_cast<NativeInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetNativeSystemInfo")));
    if (native) native(&info);
    else GetSystemInfo(&info);
    return info.wProcessorArchitecture;
}

int SystemWindowsFacts::Metric(int index) { return GetSystemMetrics(index); }

bool SystemWindowsFacts::ProductName(std::string& value) {
    winlib::RegistryAccessor registry(KEY_READ | KEY_WOW64_64KEY);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", false)) return false;
    if (!registry.ValueExists("ProductName")) return false;
    try {
        value = registry.ReadString("ProductName");
    } catch (const winlib::RegistryError&) {
        return false;
    }
    return true;
}

bool SystemWindowsFacts::ProductOptionsType(std::string& value, DWORD& type) {
    winlib::RegKey key;
    if (!winlib::OpenRegKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", KEY_QUERY_VALUE,
                            key)) {
        return false;
    }
    char buffer[256] = {};
    DWORD size = sizeof(buffer) - 1;
    if (RegQueryValueExA(key.Get(), "ProductType", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    value = buffer;
    return true;
}

bool SystemWindowsFacts::HasHotfixQ246009() {
    winlib::RegKey key;
    return winlib::OpenRegKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009",
                              KEY_QUERY_VALUE, key);
}

std::string SystemWindowsFacts::VerText() { return CaptureCommandOutput("ver"); }

// ---- the capture ----

std::string JoinOutputLines(const std::string& text) {
    std::string result;
    size_t pos = 0;
    do {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        result.append(text, pos, end - pos);
        result += "\r\n";
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    } while (pos < text.size());
    return result;
}

namespace {

// A process-thread attribute list of one entry, deleted on every path once it
// has been initialised.
class AttributeList {
public:
    AttributeList() = default;
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    ~AttributeList() {
        if (initialized_) DeleteProcThreadAttributeList(Get());
    }
    bool Initialize() {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        if (size == 0) return false;
        storage_.resize(size);
        initialized_ = InitializeProcThreadAttributeList(Get(), 1, 0, &size) != FALSE;
        return initialized_;
    }
    LPPROC_THREAD_ATTRIBUTE_LIST Get() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

private:
    std::vector<char> storage_;
    bool initialized_ = false;
};

}  // namespace

std::string CaptureCommandOutput(const std::string& command) {
    // The system's own interpreter, never one named by the environment, and a
    // pipe rather than a file in a folder that other users may write to. "/d":
    // no AutoRun command of the registry (the user's own key among them) runs
    // with the installer's rights.
    char systemDir[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(systemDir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return JoinOutputLines(std::string());
    const std::string interpreter = std::string(systemDir) + "\\cmd.exe";
    std::string commandLine = "\"" + interpreter + "\" /d /c " + command;

    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    winlib::Handle readEnd;
    winlib::Handle writeEnd;
    if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inherit, 0)) return JoinOutputLines(std::string());
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);

    // The interpreter inherits the pipe's write end and nothing else of ours.
    STARTUPINFOEXA startup = {};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = nullptr;
    startup.StartupInfo.hStdOutput = writeEnd.Get();
    startup.StartupInfo.hStdError = writeEnd.Get();
    AttributeList attributes;
    HANDLE inherited = writeEnd.Get();
    DWORD flags = CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP;
    if (attributes.Initialize() &&
        UpdateProcThreadAttribute(attributes.Get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                  sizeof(inherited), nullptr, nullptr)) {
        startup.lpAttributeList = attributes.Get();
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION process = {};
    std::string output;
    // It starts in the system folder, not in the installer's current folder,
    // where files may lie that others put there.
    const BOOL started = CreateProcessA(interpreter.c_str(), &commandLine[0], nullptr, nullptr, TRUE, flags, nullptr,
                                        systemDir, &startup.StartupInfo, &process);
    if (started) {
        winlib::Handle processHandle(process.hProcess);
        winlib::Handle threadHandle(process.hThread);
        writeEnd.Reset();  // our copy; the pipe ends when the interpreter's copy closes
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(readEnd.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
            output.append(buffer, read);
        }
        WaitForSingleObject(processHandle.Get(), INFINITE);
    }
    std::string result = JoinOutputLines(output);
    if (!result.empty()) OemToCharBuffA(&result[0], &result[0], static_cast<DWORD>(result.size()));
    return result;
}

}  // namespace vq

#include "E2eSupport.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

namespace e2e {

std::string WindowsPath(const std::string& unixPath) {
    if (unixPath.empty() || unixPath[0] != '/') return unixPath;
    std::string out = "Z:" + unixPath;
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string EnvPath(const char* name) { return WindowsPath(Env(name)); }
// Russian mode: the Russian locale (code page 1251) and Kazakh (65001).
bool RussianRun() { return Env("VQ_TEST_LOCALE") == "ru" || Env("VQ_TEST_LOCALE") == "kk"; }
bool Win64Run() { return Env("VQ_TEST_PREFIX") == "win64"; }

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool FileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveTree(const std::string& folder) {
    std::string from = folder;
    while (!from.empty() && from.back() == '\\') from.pop_back();
    if (!FolderExists(from)) return;
    from.push_back('\0');
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    // A file that another process holds open for a moment keeps the folder;
    // the next test must not find it, so try again for a while.
    vqtest::WaitUntil([&] { return SHFileOperationA(&op) == 0 || !FolderExists(folder); }, 5000);
}

std::string FreshTempFolder(const std::string& name) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + name + "\\";
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::optional<std::string> RegRead(HKEY root, const std::string& key, const std::string& name, DWORD* type) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS) return std::nullopt;
    std::vector<char> buffer(4096, '\0');
    DWORD size = static_cast<DWORD>(buffer.size() - 1);
    DWORD t = 0;
    const LONG rc = RegQueryValueExA(k, name.c_str(), nullptr, &t, reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    if (type) *type = t;
    if (t == REG_SZ || t == REG_EXPAND_SZ) return std::string(buffer.data());
    return std::string(buffer.data(), size);
}

bool RegKeyExists(HKEY root, const std::string& key, REGSAM view) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

void RegWrite(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
    HKEY k = nullptr;
    const LONG rc =
        RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &k, nullptr);
    if (rc != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot create " << key << " (error " << rc << ")";
        return;
    }
    RegSetValueExA(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
}

void RegDeleteTreeAt(HKEY root, const std::string& key, REGSAM view) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS | view, &k) != ERROR_SUCCESS) return;
    RegDeleteTreeA(k, nullptr);
    RegCloseKey(k);
    RegDeleteKeyExA(root, key.c_str(), view, 0);
}

std::optional<std::string> RegReadText(HKEY root, const std::string& key, const std::string& name) {
    wchar_t value[4096] = {};
    DWORD size = sizeof(value);
    if (RegGetValueW(root, vqtest::WideFromUtf8(key).c_str(), vqtest::WideFromUtf8(name).c_str(),
                     RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return vqtest::Utf8FromWide(value);
}

std::optional<ShellLink> ReadShellLink(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        return std::nullopt;
    }
    IPersistFile* file = nullptr;
    std::optional<ShellLink> info;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
        info.emplace();
        wchar_t text[MAX_PATH] = {};
        link->GetPath(text, MAX_PATH, nullptr, 0);
        info->target = vqtest::Utf8FromWide(text);
        link->GetWorkingDirectory(text, MAX_PATH);
        info->folder = vqtest::Utf8FromWide(text);
        link->GetDescription(text, MAX_PATH);
        info->description = vqtest::Utf8FromWide(text);
        link->GetIconLocation(text, MAX_PATH, &info->iconIndex);
        info->icon = vqtest::Utf8FromWide(text);
        link->GetShowCmd(&info->showCommand);
    }
    if (file) file->Release();
    link->Release();
    if (!info) return info;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        unsigned char header[64] = {};
        DWORD read = 0;
        if (ReadFile(handle, header, sizeof(header), &read, nullptr) && read == sizeof(header)) {
            std::memcpy(&info->showCommandField, &header[60], 4);
        }
        CloseHandle(handle);
    }
    return info;
}

SavedRegValue::SavedRegValue(HKEY root, std::string key, std::string name)
    : root_(root), key_(std::move(key)), name_(std::move(name)) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root_, key_.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS) return;
    DWORD size = 0;
    if (RegQueryValueExA(k, name_.c_str(), nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
        data_.resize(size);
        existed_ = RegQueryValueExA(k, name_.c_str(), nullptr, &type_, data_.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(k);
}

SavedRegValue::~SavedRegValue() {
    HKEY k = nullptr;
    if (RegCreateKeyExA(root_, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &k, nullptr) !=
        ERROR_SUCCESS) {
        return;
    }
    if (existed_) RegSetValueExA(k, name_.c_str(), 0, type_, data_.data(), static_cast<DWORD>(data_.size()));
    else RegDeleteValueA(k, name_.c_str());
    RegCloseKey(k);
}

std::string CaptureOutput(const std::string& commandLine, int timeoutMs) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return std::string();
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    std::string line = commandLine;
    std::string output;
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(writeEnd);
        writeEnd = nullptr;
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0) output.append(buffer, read);
        WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutMs));
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (writeEnd) CloseHandle(writeEnd);
    CloseHandle(readEnd);
    return output;
}

std::optional<vqtest::MessageBoxInfo> ExpectBox(DWORD processId, const std::string& caption, const std::string& text,
                                                int timeoutMs) {
    auto box = vqtest::WaitForMessageBox(processId, timeoutMs);
    if (!box) {
        ADD_FAILURE() << "no message box appeared; expected: " << text;
        return std::nullopt;
    }
    EXPECT_EQ(box->caption, caption);
    EXPECT_EQ(box->text, text);
    return box;
}

void ExpectBoxAlone(DWORD processId, const vqtest::MessageBoxInfo& box) {
    for (const vqtest::WindowInfo& w : vqtest::TopLevelWindows(processId, false)) {
        EXPECT_NE(w.className, "TSetupForm") << "a wizard window exists beside the message (visible: " << w.visible
                                             << ")";
        if (w.visible) {
            EXPECT_EQ(w.handle, box.handle) << "shown beside the message: " << w.className;
        }
    }
}

bool WentOnPastStartup(vqtest::Process& installer, int timeoutMs) {
    bool wentOn = false;
    vqtest::WaitUntil(
        [&] {
            for (const vqtest::WindowInfo& w : vqtest::TopLevelWindows(installer.Id())) {
                if (w.className == "#32770") return true;  // a box: it did not simply go on
                wentOn = true;
                return true;
            }
            if (!installer.Running()) {
                wentOn = installer.Wait(0) == DWORD(0);
                return true;
            }
            return false;
        },
        timeoutMs);
    return wentOn;
}

std::string PayloadFile(const std::string& name) { return EnvPath("VQ_PAYLOAD_DIR") + "\\" + name; }

std::string ShellFolder(HKEY root, const char* name) {
    std::string value =
        RegRead(root, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", name).value_or("");
    if (!value.empty() && value.back() != '\\') value += '\\';
    return value;
}
std::string StartMenuDir() { return ShellFolder(HKEY_LOCAL_MACHINE, "Common Programs") + "Quonel\\"; }
std::string DesktopLink() { return ShellFolder(HKEY_LOCAL_MACHINE, "Common Desktop") + "Quonel.lnk"; }

void RemoveInstallation(const std::string& folder) {
    for (HWND w = FindWindowA("TVQMainForm", nullptr); w; w = FindWindowA("TVQMainForm", nullptr)) {
        PostMessageA(w, WM_QUIT, 0, 0);
        vqtest::WaitUntil([&] { return !IsWindow(w); }, 5000);
    }
    RegDeleteTreeAt(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel");
    RegDeleteTreeAt(HKEY_LOCAL_MACHINE, "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel");
    RemoveTree(folder);
    RemoveTree("C:\\Program Files\\VQuonel");
    RemoveTree(StartMenuDir());
    DeleteFileA(DesktopLink().c_str());
}
std::string UninstallLinkName() { return RussianRun() ? "Удаление программы.lnk" : "Uninstall the program.lnk"; }
std::string WebsiteLinkName() { return RussianRun() ? "Интернет-сайт программы.url" : "Program's website.url"; }

ProgramThatIgnoresQuit::ProgramThatIgnoresQuit()
    : mapping_(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "vquonel_memfile")) {
    thread_ = std::thread([this] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TVQMainForm";
        RegisterClassA(&wc);
        HWND w = CreateWindowA("TVQMainForm", "stubborn", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                               wc.hInstance, nullptr);
        while (!stop_) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_QUIT) ++quitsIgnored_;
                else DispatchMessageA(&m);
            }
            Sleep(10);
        }
        DestroyWindow(w);
    });
    vqtest::WaitUntil([] { return FindWindowA("TVQMainForm", nullptr) != nullptr; }, 5000);
}

ProgramThatIgnoresQuit::~ProgramThatIgnoresQuit() {
    stop_ = true;
    thread_.join();
    if (mapping_) CloseHandle(mapping_);
}


bool NoUninstallerRuns() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, L"uninstall.exe") == 0) found = true;
    }
    CloseHandle(snapshot);
    return !found;
}


std::map<std::string, std::string> ReadWizardResult(const std::string& path) {
    std::map<std::string, std::string> values;
    const auto bytes = ReadFileBytes(path);
    std::istringstream lines(vqtest::Utf8FromCp1251(std::string(bytes.begin(), bytes.end())));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

}  // namespace e2e

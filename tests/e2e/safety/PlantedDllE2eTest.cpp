// DLLs planted where an installer is usually started: copies of a marker DLL
// under the names of the libraries that the installer's process loads once
// its own code runs are put beside the installer and in its current folder,
// set native-first (Wine then searches the way Windows does for a DLL that is
// not a known one), and a whole installation is walked through. No planted
// copy may run, none may be loaded, and the installation must complete.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include "Walkthrough.h"

namespace {

// What the installer's process loads after its entry, other than the known
// DLLs, as WINEDEBUG=+loaddll shows it over this walk in both prefixes: the
// theme's neighbours (window manager, property system, imaging, user
// profile), text shaping, image blending and the rich edit. Left out are the
// names that Wine itself looks up while the process starts, before any code
// of the installer runs, so that under Wine no program can keep them out:
// uxtheme.dll and Wine's display driver winex11.drv (both looked up by
// user32) and version.dll (a static import of Wine's advapi32).
const char* const kPlantedNames[] = {
    "dwmapi.dll",  "propsys.dll",       "usp10.dll",    "msimg32.dll",
    "userenv.dll", "windowscodecs.dll", "riched20.dll",
};

const char* const kTarget = "C:\\Games\\Quonel Planted\\";

void RemoveInstallation() { e2e::RemoveInstallation(kTarget); }

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The modules of the process that lie in one of `folders`, but its own file.
std::vector<std::string> ModulesFrom(DWORD processId, const std::vector<std::string>& folders,
                                     const std::string& ownFile) {
    std::vector<std::string> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, processId);
    if (snapshot == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "no module list of process " << processId;
        return found;
    }
    MODULEENTRY32 module = {};
    module.dwSize = sizeof(module);
    int listed = 0;
    for (BOOL more = Module32First(snapshot, &module); more; more = Module32Next(snapshot, &module)) {
        ++listed;
        const std::string path = Lower(module.szExePath);
        if (path == Lower(ownFile)) continue;
        for (const std::string& folder : folders) {
            if (path.compare(0, folder.size(), Lower(folder)) == 0) found.push_back(module.szExePath);
        }
    }
    CloseHandle(snapshot);
    EXPECT_GT(listed, 5) << "the module list of the installer is read";
    return found;
}

// Every trace file that a planted copy left in `folder`.
std::vector<std::string> Traces(const std::string& folder) {
    std::vector<std::string> traces;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "*.ran").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return traces;
    do traces.push_back(folder + entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    return traces;
}

// Sets WINEDLLOVERRIDES for the programs this test starts; the old value
// comes back when the guard ends.
class NativeFirst {
public:
    explicit NativeFirst(const std::string& names) {
        saved_ = e2e::Env("WINEDLLOVERRIDES");
        SetEnvironmentVariableA("WINEDLLOVERRIDES", (saved_ + (saved_.empty() ? "" : ";") + names + "=n,b").c_str());
    }
    ~NativeFirst() { SetEnvironmentVariableA("WINEDLLOVERRIDES", saved_.c_str()); }

private:
    std::string saved_;
};

TEST(PlantedDlls, NeverLoadedThroughAWholeInstallation) {
    RemoveInstallation();
    const std::string marker = vqtest::ProgramFolder() + "vq_marker.dll";
    ASSERT_TRUE(e2e::FileExists(marker)) << marker;
    const std::string besideFolder = e2e::FreshTempFolder("vq-planted");
    const std::string currentFolder = e2e::FreshTempFolder("vq-planted-current");
    const std::string installer = besideFolder + "VQSetup.exe";
    ASSERT_TRUE(CopyFileA(e2e::EnvPath("VQ_INSTALLER").c_str(), installer.c_str(), FALSE));
    std::string names;
    for (const char* name : kPlantedNames) {
        for (const std::string& folder : {besideFolder, currentFolder}) {
            ASSERT_TRUE(CopyFileA(marker.c_str(), (folder + name).c_str(), FALSE)) << folder << name;
        }
        const std::string base(name);
        names += (names.empty() ? "" : ",") + base.substr(0, base.rfind('.'));  // Wine's form: no extension
    }
    const std::vector<std::string> planted = {besideFolder, currentFolder};

    {
        NativeFirst overrides(names);
        e2e::InstallerRun run(vqtest::WideFromUtf8(installer), vqtest::WideFromUtf8(currentFolder));
        const DWORD id = run.Process().Id();
        ASSERT_TRUE(run.OpenWizard());
        EXPECT_EQ(ModulesFrom(id, planted, installer), std::vector<std::string>()) << "with the wizard open";
        run.AcceptLicence();

        // The folder picker, opened and cancelled.
        ASSERT_TRUE(run.Click(e2e::BrowseLabel()));
        HWND picker = vqtest::WaitForWindow(id, "#32770", 15000);
        ASSERT_TRUE(picker) << "the folder picker opens";
        EXPECT_EQ(ModulesFrom(id, planted, installer), std::vector<std::string>()) << "with the picker open";
        ASSERT_TRUE(vqtest::ClickControl(GetDlgItem(picker, IDCANCEL)));
        ASSERT_TRUE(vqtest::WaitUntil([&] { return IsWindowVisible(run.Wizard()) != FALSE; }, 10000));

        run.Confirm(std::string(kTarget), false, true);
        auto closing = run.WaitForClosingMessage();
        ASSERT_TRUE(closing) << "the installation reaches its closing message";
        EXPECT_EQ(closing->text, e2e::ClosingMessage(false));
        EXPECT_EQ(ModulesFrom(id, planted, installer), std::vector<std::string>()) << "after the installation";
        run.Close(*closing);
        EXPECT_TRUE(vqtest::WaitUntil([] { return FindWindowA("TVQMainForm", nullptr) != nullptr; }, 20000))
            << "the installed program starts";
        EXPECT_EQ(run.WaitForEnd(30000), std::optional<DWORD>(0));
    }
    for (const char* name : {"VQuonel.exe", "vqf.pak", "uninstall.exe", "riched32.dll"}) {
        EXPECT_TRUE(e2e::FileExists(std::string(kTarget) + name)) << name;
    }
    for (const std::string& folder : planted) {
        EXPECT_EQ(Traces(folder), std::vector<std::string>()) << "a planted copy ran";
    }
    RemoveInstallation();
    e2e::RemoveTree(besideFolder);
    e2e::RemoveTree(currentFolder);
}

}  // namespace

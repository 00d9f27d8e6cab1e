// The installer started from folders whose names the ANSI code page cannot
// write, where Russian speakers on a Western system keep their downloads
// (a Cyrillic user name under code page 1252) and where others do (Greek and
// Chinese letters, outside 1251 and 1252 alike). From each such folder, as
// its current folder too, an intact installer reaches its first window and
// installs.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include "Walkthrough.h"

namespace {

const char* const kTarget = "C:\\Games\\Quonel Code Page\\";

void RemoveInstallation() { e2e::RemoveInstallation(kTarget); }

void RemoveWideTree(const std::wstring& folder) {
    std::wstring from = folder;
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationW(&op);
}

// True when every character of `text` has a form in this locale's ANSI code page.
bool CodePageWrites(const std::wstring& text) {
    BOOL lossy = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &lossy);
    return !lossy;
}

TEST(CodePageFolders, InstallerStartsAndInstallsFromThem) {
    const struct {
        const char* what;
        const wchar_t* user;
    } cases[] = {
        {"Cyrillic", L"Пользователь"},
        {"Greek", L"Χρήστης"},
        {"Chinese", L"用户"},
    };
    int outsideCodePage = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveInstallation();
        const std::wstring user = std::wstring(L"C:\\users\\") + c.user;
        const std::wstring downloads = user + L"\\Downloads";
        if (!CodePageWrites(downloads)) ++outsideCodePage;
        RemoveWideTree(user);
        ASSERT_TRUE(CreateDirectoryW(user.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(downloads.c_str(), nullptr));
        const std::wstring installer = downloads + L"\\VQSetup.exe";
        ASSERT_TRUE(CopyFileW(vqtest::WideFromUtf8(e2e::EnvPath("VQ_INSTALLER")).c_str(), installer.c_str(), FALSE));
        {
            e2e::InstallerRun run(installer, downloads);
            // OpenWizard fails on any box but the language question, such as
            // "Failed to check up the package file!".
            ASSERT_TRUE(run.OpenWizard()) << "the first window";
            run.AcceptLicence();
            run.Confirm(std::string(kTarget), false, false);
            auto closing = run.WaitForClosingMessage();
            ASSERT_TRUE(closing) << "the installation reaches its closing message";
            EXPECT_EQ(closing->text, e2e::ClosingMessage(false));
            run.Close(*closing);
            EXPECT_EQ(run.WaitForEnd(30000), std::optional<DWORD>(0));
        }
        for (const char* name : {"VQuonel.exe", "vqf.pak", "vqy.pak", "uninstall.exe", "riched32.dll"}) {
            EXPECT_TRUE(e2e::FileExists(std::string(kTarget) + name)) << name;
        }
        RemoveWideTree(user);
    }
    EXPECT_GE(outsideCodePage, 2) << "most of the names lie outside this locale's code page";
    RemoveInstallation();
}

}  // namespace

// The product's facts: one place for the installer, the uninstaller it
// carries, the stand-in program and the tests. A fact changes here and
// nowhere else.
//
// Texts are Windows-1251 bytes (every target compiles its UTF-8 sources with
// that execution character set). A text that differs by language is a pair,
// English first, like the message boxes' arguments. Nothing here touches the
// system: plain constants and one constexpr rule.
#pragma once

namespace product {

// A text in both languages, English first.
struct TextPair {
    const char* en;
    const char* ru;
    constexpr const char* In(bool russian) const { return russian ? ru : en; }
};

// Names, titles and version.
constexpr const char* kShortName = "VQuonel";
constexpr const char* kProgramName = "Quonel";    // display name, Start-menu folder and link, Russian side
constexpr const char* kProgramNameEn = "Quonel";  // the same, English side
constexpr TextPair kFullTitle = {"Quonel & Verdix", "Квонель-Вердикс"};
constexpr const char* kVersionText = "7700";
constexpr int kVersionMajor = 7700;
constexpr int kVersionMinor = 0;
constexpr TextPair kPublisher = {"Quonel Soft", "Квонель-Софт"};
constexpr const char* kWebsiteUrl = "https://quonel.example.org";

// Files of an installation. The whole list of sixteen is the build's payload
// table (VQPayloadTable.h); these are the ones the programs name on their own.
constexpr const char* kProgramFile = "VQuonel.exe";  // kShortName + ".exe"
constexpr const char* kUninstallerFile = "uninstall.exe";
constexpr const char* kLanguageFolder = "language";

// Start-menu entries, by language. The program's link is kProgramName(En) + ".lnk".
constexpr TextPair kUninstallLinkName = {"Uninstall the program", "Удаление программы"};  // + ".lnk"
constexpr TextPair kWebsiteLinkName = {"Program's website", "Интернет-сайт программы"};    // + ".url"

// Registry keys.
constexpr const char* kCurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion\\";
constexpr const char* kUninstallSubkey = "Uninstall\\";
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";
constexpr const char* kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The running program's contract: while it runs it holds this named mapping,
// and it ends on WM_QUIT posted to its top-level main window of this class.
constexpr const char* kInstanceMapping = "vquonel_memfile";
constexpr const char* kMainWindowClass = "TVQMainForm";

// One installation or removal at a time: the installer's run and the
// uninstaller each hold the run lock while they work. The locks live
// in a private namespace that only administrators can create or open
// (winlib/AdminLock.h): a lock is kLockNamespace + "\\" + its name there, or
// kLockFallbackPrefix + its name where the system has no private namespaces.
constexpr const char* kLockBoundary = "VQuonel.Administrators";
constexpr const char* kLockNamespace = "VQuonel";
constexpr const char* kLockFallbackPrefix = "Global\\VQuonel.AdminLock.";
constexpr const char* kRunLockName = "SetupRun";
// Held by the uninstaller alone, taken before the run lock: an installer or
// uninstaller that finds the run lock held tells by this one whether a removal
// holds it.
constexpr const char* kRemovalLockName = "Removal";

// The seven Cyrillic locales whose users get Russian messages, by locale
// identifier.
constexpr bool IsRussianLocale(int lcid) {
    switch (lcid) {
        case 1026:  // Bulgarian (Bulgaria)
        case 1049:  // Russian (Russia)
        case 1058:  // Ukrainian (Ukraine)
        case 1059:  // Belarusian (Belarus)
        case 1087:  // Kazakh (Kazakhstan)
        case 1092:  // Tatar (Russia)
        case 2073:  // Russian (Moldova)
            return true;
        default:
            return false;
    }
}

}  // namespace product

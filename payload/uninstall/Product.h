// What the installer writes for the product, by name: the uninstaller removes
// exactly these and nothing else. The names follow the installer's product
// definition and its registration step; a change there needs one here.
#pragma once

namespace uninstall {

// Texts are Windows-1251 bytes (the sources are compiled with that execution
// character set); Wide() in Text.h turns them into UTF-16.
constexpr const char* kShortName = "VQuonel";
constexpr const char* kProgramName = "Quonel";    // Start-menu folder and link name, Russian side
constexpr const char* kProgramNameEn = "Quonel";  // the same, English side
constexpr const char* kProgramFile = "VQuonel.exe";
constexpr const char* kUninstallerFile = "uninstall.exe";
constexpr const char* kLanguageFolder = "language";

// The sixteen files of an installation are the payload table's
// (VQPayloadTable.h, written by the build).

// Files of the Start-menu folder, under both languages' names.
constexpr const char* kStartMenuFiles[] = {
    "Quonel.lnk", "Удаление программы.lnk", "Uninstall the program.lnk", "Интернет-сайт программы.url",
    "Program's website.url"};
// The desktop shortcut, in the all-users desktop folder.
constexpr const char* kDesktopLinks[] = {"Quonel.lnk"};

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VQuonel";
constexpr const char* kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The running program's contract: it holds this mapping and ends on WM_QUIT
// sent to its main window of this class.
constexpr const char* kInstanceMapping = "vquonel_memfile";
constexpr const char* kMainWindowClass = "TVQMainForm";

}  // namespace uninstall

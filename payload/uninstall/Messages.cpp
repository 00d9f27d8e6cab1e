#include "Messages.h"

#include <windows.h>

#include "product/Product.h"
#include "Text.h"

namespace uninstall {

using namespace product;

namespace {

constexpr WORD kRussianBoxLanguage = MAKELANGID(LANG_RUSSIAN, SUBLANG_NEUTRAL);
constexpr UINT kBoxStyle = MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND;

// A text in both languages, Windows-1251 bytes.
struct Bilingual {
    const char* en;
    const char* ru;
};

std::wstring Say(const Bilingual& text) { return Wide(RussianLocale() ? text.ru : text.en); }

int Show(const std::wstring& text, UINT style) {
    if (RussianLocale()) {
        return MessageBoxExW(nullptr, text.c_str(), Wide(kProgramName).c_str(), style | kBoxStyle,
                             kRussianBoxLanguage);
    }
    return MessageBoxW(nullptr, text.c_str(), Wide(kProgramNameEn).c_str(), style | kBoxStyle);
}

// The sentence on a folder named by the entry that is left alone.
std::wstring RefusedFolderNote(const Work& work) {
    if (work.refusedFolder.empty()) return std::wstring();
    Bilingual why = {"is not a full path", "не является полным путём"};
    if (work.refusedWhy == FolderVerdict::DriveRoot) why = {"is the root of a drive", "является корнем диска"};
    if (work.refusedWhy == FolderVerdict::SystemFolder) why = {"is a folder of the system", "является папкой системы"};
    return Say({"The folder named in the program's entry, \"", "Папка, указанная в записи программы, \""}) +
           work.refusedFolder + L"\", " + Say(why) +
           Say({": nothing is removed from it.", ": из неё ничего не удаляется."});
}

std::wstring FolderLine(const Work& work) {
    if (work.installDir.empty()) {
        return Say({"The program's folder is not known: only its shortcuts are removed.",
                    "Папка программы неизвестна: удаляются только её ярлыки."});
    }
    return Say({"Folder: ", "Папка: "}) + WithoutBackslash(work.installDir);
}

void AddParagraph(std::wstring& text, const std::wstring& paragraph) {
    if (!paragraph.empty()) text += L"\r\n\r\n" + paragraph;
}

}  // namespace

bool RussianLocale() { return IsRussianLocale(static_cast<int>(GetUserDefaultLCID())); }

bool AskToRemove(const Work& work) {
    std::wstring text = Say({"Remove Quonel and all of its components from this computer?",
                             "Удалить программу \"Quonel\" и все её компоненты с этого компьютера?"});
    AddParagraph(text, FolderLine(work));
    AddParagraph(text, RefusedFolderNote(work));
    return Show(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ReportNothingInstalled() {
    Show(Say({"Quonel is not installed on this computer, or it has been removed already.\r\nThere is nothing to "
              "remove.",
              "Программа \"Quonel\" не установлена на этом компьютере или уже удалена.\r\nУдалять нечего."}),
         MB_OK | MB_ICONINFORMATION);
}

void ReportRemovalRunning() {
    Show(Say({"A removal of Quonel is already running.\r\nWait until it has finished.",
              "Удаление программы \"Quonel\" уже выполняется.\r\nДождитесь его завершения."}),
         MB_OK | MB_ICONWARNING);
}

void ReportLockBlocked() {
    Show(Say({"Quonel cannot be removed now: another program blocks it by holding the name of its removal "
              "lock.\r\nNothing has been removed. Close that program or restart the computer, then start the "
              "removal again.",
              "Удаление программы \"Quonel\" блокирует другая программа, занявшая имя его блокировки.\r\n"
              "Ничего не удалено. Закройте эту программу или перезагрузите компьютер и запустите удаление ещё "
              "раз."}),
         MB_OK | MB_ICONWARNING);
}

void ReportInstallationRunning() {
    Show(Say({"An installation of Quonel is running.\r\nNothing has been removed. Start the removal again once the "
              "installation has finished.",
              "Выполняется установка программы \"Quonel\".\r\nНичего не удалено. Запустите удаление ещё раз, когда "
              "установка завершится."}),
         MB_OK | MB_ICONWARNING);
}

void ReportUnreachable(const Work& work) {
    Show(Say({"The folder of Quonel, ", "Папка программы \"Quonel\", "}) + WithoutBackslash(work.installDir) +
             Say({", cannot be reached: its drive or network share may be disconnected, or reading it is "
                  "refused.\r\nNothing has been removed. Make the folder available and start the removal again.",
                  ", недоступна: её диск или сетевая папка, возможно, отключены, или чтение из неё запрещено.\r\n"
                  "Ничего не удалено. Сделайте папку доступной и запустите удаление ещё раз."}),
         MB_OK | MB_ICONWARNING);
}

void ReportProgramStillRunning() {
    Show(Say({"Quonel is running and did not close when asked.\r\nNothing has been removed. Close the program and "
              "start the removal again.",
              "Программа \"Quonel\" запущена и не закрылась по запросу.\r\nНичего не удалено. Закройте программу и "
              "запустите удаление ещё раз."}),
         MB_OK | MB_ICONWARNING);
}

void ReportProgramFileInUse(const std::wstring& path) {
    Show(Say({"The program file ", "Файл программы "}) + path +
             Say({" is in use: Quonel may have been started again.\r\nNothing has been removed. Close the program "
                  "and start the removal again.",
                  " используется: возможно, программа \"Quonel\" снова запущена.\r\nНичего не удалено. Закройте "
                  "программу и запустите удаление ещё раз."}),
         MB_OK | MB_ICONWARNING);
}

void ReportProgramFileRefused(const std::wstring& path) {
    Show(Say({"The program file ", "Файл программы "}) + path +
             Say({" cannot be removed: it is a link to another place, or removing it is refused.\r\nNothing has "
                  "been removed.",
                  " не может быть удалён: он является ссылкой на другое место, или его удаление запрещено.\r\n"
                  "Ничего не удалено."}),
         MB_OK | MB_ICONWARNING);
}

void ReportProgramStartedAgain() {
    Show(Say({"Quonel was started again after it had been closed.\r\nNothing has been removed. Close the program "
              "and start the removal again.",
              "Программа \"Quonel\" снова запущена после закрытия.\r\nНичего не удалено. Закройте программу и "
              "запустите удаление ещё раз."}),
         MB_OK | MB_ICONWARNING);
}

namespace {

// "a, b and c" of names.
std::wstring Names(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? Say({" and ", " и "}) : L", ";
        text += names[i];
    }
    return text;
}

// Why one file could not be taken, after its path.
std::wstring WhyNotTaken(const UntakenFile& file) {
    switch (file.why) {
        case UntakenFile::Why::InUse:
            return file.holders.empty() ? Say({" (in use by another program)", " (используется другой программой)"})
                                        : Say({" (in use by ", " (используется программой "}) + Names(file.holders) +
                                              L")";
        case UntakenFile::Why::Link:
            return Say({" (a link to another place)", " (ссылка на другое место)"});
        case UntakenFile::Why::Refused:
            break;
    }
    return Say({" (removing it is refused)", " (удаление запрещено)"});
}

// The Start-menu line of the closing message: what went of the shortcuts,
// the uninstaller's one told apart when only it or all but it went.
std::wstring StartMenuLine(const Report& report) {
    const std::wstring uninstallLink = Wide(kUninstallLinkName.In(RussianLocale()));
    if (report.programLinksRemoved && report.uninstallLinkRemoved) {
        return Say({"its shortcuts in the Start menu", "ярлыки в меню \"Пуск\""});
    }
    if (report.programLinksRemoved) {
        return Say({"its shortcuts in the Start menu but \"", "ярлыки в меню \"Пуск\", кроме \""}) + uninstallLink +
               L"\"";
    }
    if (report.uninstallLinkRemoved) {
        return Say({"the shortcut \"", "ярлык \""}) + uninstallLink +
               Say({"\" in the Start menu", "\" в меню \"Пуск\""});
    }
    if (report.startMenuFolderRemoved) return Say({"its folder in the Start menu", "папка в меню \"Пуск\""});
    return std::wstring();
}

// The last word on the running uninstaller, which goes after the closing message.
std::wstring SelfRemovalNote(const Work& work, const Report& report) {
    const std::wstring folder = WithoutBackslash(work.installDir);
    const std::wstring file = work.installDir + Wide(kUninstallerFile);
    const bool withFolder = report.installFolder == FolderFate::LeftForLater;
    switch (report.self) {
        case Report::Self::WhenClosed:
            return withFolder ? Say({"The uninstaller and the folder ", "Программа удаления и папка "}) + folder +
                                    Say({" will be removed as soon as this message is closed.",
                                         " будут удалены, как только это сообщение будет закрыто."})
                              : Say({"The uninstaller will be removed as soon as this message is closed.",
                                     "Программа удаления будет удалена, как только это сообщение будет закрыто."});
        case Report::Self::HeldElsewhere: {
            const std::wstring by = report.uninstallerHolders.empty()
                                        ? Say({" is in use by another program: ", " используется другой программой: "})
                                        : Say({" is in use by ", " используется программой "}) +
                                              Names(report.uninstallerHolders) + L": ";
            return Say({"The uninstaller ", "Программа удаления "}) + file + by +
                   (withFolder ? Say({"it and the folder ", "она и папка "}) + folder +
                                     Say({" will be removed", " будут удалены"})
                               : Say({"it will be removed", "она будет удалена"})) +
                   Say({" at the latest at the next start of Windows.", " не позднее следующего запуска Windows."});
        }
        case Report::Self::AtRestart:
            return Say({"The uninstaller ", "Программа удаления "}) + file +
                   (withFolder ? Say({" and the folder ", " и папка "}) + folder + Say({" will be removed", " будут удалены"})
                               : Say({" will be removed", " будет удалена"})) +
                   Say({" at the next start of Windows.", " при следующем запуске Windows."});
        case Report::Self::Stays:
            break;
    }
    return std::wstring();
}

}  // namespace

void ReportFilesNotTaken(const std::vector<UntakenFile>& files) {
    const bool one = files.size() == 1;
    std::wstring text = one ? Say({"This file of Quonel cannot be removed now:",
                                   "Этот файл программы \"Quonel\" сейчас нельзя удалить:"})
                            : Say({"These files of Quonel cannot be removed now:",
                                   "Эти файлы программы \"Quonel\" сейчас нельзя удалить:"});
    bool inUse = false;
    for (const UntakenFile& file : files) {
        text += L"\r\n    " + file.path + WhyNotTaken(file);
        inUse = inUse || file.why == UntakenFile::Why::InUse;
    }
    text += Say({"\r\nNothing has been removed.", "\r\nНичего не удалено."});
    if (inUse) {
        text += one ? Say({" Close the program that uses it and start the removal again.",
                           " Закройте программу, которая его использует, и запустите удаление ещё раз."})
                    : Say({" Close the programs that use them and start the removal again.",
                           " Закройте программы, которые их используют, и запустите удаление ещё раз."});
    }
    Show(text, MB_OK | MB_ICONWARNING);
}

void ReportRemoval(const Work& work, const Report& report, bool complete) {
    std::wstring text = complete ? Say({"Quonel has been removed from this computer.",
                                        "Программа \"Quonel\" удалена с этого компьютера."})
                                 : Say({"Quonel has not been removed completely.",
                                        "Программа \"Quonel\" удалена не полностью."});
    const std::wstring folder = WithoutBackslash(work.installDir);
    std::wstring removed;
    auto item = [&](const std::wstring& line) { removed += L"\r\n    - " + line; };
    if (report.filesRemoved > 0) {
        item(Say({"the program's files (", "файлы программы ("}) + Number(report.filesRemoved) +
             Say({") in ", ") в папке "}) + folder);
    }
    if (report.leftoversRemoved > 0) {
        item(Say({"temporary copies left by the installer (", "временные копии, оставленные установщиком ("}) +
             Number(report.leftoversRemoved) + L")");
    }
    if (report.installFolder == FolderFate::Removed) item(Say({"the folder ", "папка "}) + folder);
    const std::wstring startMenu = StartMenuLine(report);
    if (!startMenu.empty()) item(startMenu);
    if (report.desktopLinkRemoved) item(Say({"its shortcut on the desktop", "ярлык на \"Рабочем столе\""}));
    if (report.entryRemoved) {
        item(Say({"its entry in the list of installed programs", "запись в списке установленных программ"}));
    }
    AddParagraph(text, removed.empty() ? Say({"Nothing has been removed.", "Ничего не удалено."})
                                       : Say({"Removed:", "Удалено:"}) + removed);
    if (!report.notRemoved.empty()) {
        std::wstring list = Say({"These could not be removed:", "Не удалось удалить:"});
        for (const std::wstring& path : report.notRemoved) list += L"\r\n    " + path;
        AddParagraph(text, list);
    }
    if (report.folderStoppedAnswering) {
        AddParagraph(text, Say({"The folder ", "Папка "}) + folder +
                               Say({" could no longer be reached during the removal.",
                                    " стала недоступна во время удаления."}));
    }
    if (report.installFolder == FolderFate::KeptForeign) {
        AddParagraph(text, Say({"The folder ", "Папка "}) + folder +
                               Say({" has been kept: it holds files that were not installed with the program.",
                                    " сохранена: в ней есть файлы, установленные не с программой."}));
    }
    if (report.uninstallerKept) {
        AddParagraph(text, Say({"The entry in the list of installed programs, the uninstaller and its shortcut have "
                                "been kept: start the removal again to finish it.",
                                "Запись в списке установленных программ, программа удаления и её ярлык сохранены: "
                                "запустите удаление ещё раз, чтобы завершить его."}));
    } else if (report.entryKept) {
        AddParagraph(text, Say({"The entry in the list of installed programs has been kept.",
                                "Запись в списке установленных программ сохранена."}));
    }
    AddParagraph(text, SelfRemovalNote(work, report));
    AddParagraph(text, RefusedFolderNote(work));
    Show(text, MB_OK | (complete ? MB_ICONINFORMATION : MB_ICONWARNING));
}

}  // namespace uninstall

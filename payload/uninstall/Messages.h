// The uninstaller's message boxes: Russian in the seven Cyrillic locales,
// English elsewhere, captioned with the product's name, like the installer's.
#pragma once

#include <string>
#include <vector>

#include "Removal.h"
#include "Work.h"

namespace uninstall {

// True for the locales that get Russian messages.
bool RussianLocale();

// The one question; true on Yes.
bool AskToRemove(const Work& work);
void ReportNothingInstalled();
void ReportRemovalRunning();
// The name of a lock is held by another program that is no installation or removal.
void ReportLockBlocked();
void ReportInstallationRunning();
// The install folder does not answer; nothing has been removed.
void ReportUnreachable(const Work& work);
void ReportProgramStillRunning();
// The program file could not be taken, or the program was started again
// after the close step; nothing has been removed.
void ReportProgramFileInUse(const std::wstring& path);
void ReportProgramFileRefused(const std::wstring& path);
void ReportProgramStartedAgain();
// Files of the product that could not be taken; nothing has been removed.
void ReportFilesNotTaken(const std::vector<UntakenFile>& files);
void ReportRemoval(const Work& work, const Report& report, bool complete);

}  // namespace uninstall

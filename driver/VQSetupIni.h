// The product definition, the start-up sequence before the wizard and the
// completion after it.
#pragma once

#include <windows.h>

#include <string>

#include "support/PackageFile.h"

namespace vq {

// Begins the check of the installer's own file on a thread of its own (which
// hands the file's later half to a second one), so that the start-up does
// the work that shows nothing meanwhile. Once, first of all.
void BeginPackageCheck();
// The check's result: waits for the begun check, or runs it here when none
// was begun (or no thread could be had). Shows nothing.
PackageCheck PackageCheckResult();

// True when the installer's own file, opened by its Unicode path, is intact;
// otherwise shows why and is False.
bool CheckPackageIntegrity();

// Fills the product definition and runs the checks before the wizard; True
// when the installation may go on, with the wizard built and hidden
// (RunWizard shows it). A failed check has shown its message, and no window
// of the wizard existed while it showed.
bool PrepareSetup();

// Whether a copy of the installed program runs, told by its named mapping.
bool IsProgramRunning();

// The question asked on a locale that is not Cyrillic; True for Yes.
bool AskLanguageQuestion();

// After the wizard: installs when the user confirmed, reports the result and,
// when asked, starts the installed program and brings its window forward.
void FinishSetup();

// Starts InstallDir + ShortName + ".exe" in InstallDir with the desktop user's
// unelevated rights (winlib::UnelevatedUserToken), or not at all: never with
// the installer's administrator rights. A program that fails to start is not
// reported.
void LaunchInstalledProgram();

// Starts `program` in `folder` with `token` (a primary token); false when the
// system refuses. The only call that starts the installed program.
bool StartProgramWithToken(HANDLE token, const std::string& program, const std::string& folder);

}  // namespace vq

// The number of the manifest resource from which the installer makes, at run
// time, the activation context that binds common controls version 6. Not 1:
// the system reads only that one while it creates the process, and looks for
// the assemblies it names beside the program first.
#pragma once

#define COMMON_CONTROLS_MANIFEST_ID 101

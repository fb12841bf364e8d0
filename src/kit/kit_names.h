// The installation's name, which becomes file names (bin/<Name>, lib/<Name>.jar, ...) and a
// part of the launcher's class path on the target.
#pragma once

#include "kit/kit_options.h"

// 1 when the name is usable on the target; otherwise reports why and returns 0.
int checkInstallationName(const char* name, bool windowsTarget);
// Whether the installation's file names ignore case: one for Windows, or one made on Windows.
bool installationIgnoresCase(const KitOptions& o);

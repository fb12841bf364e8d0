// Branding a Windows launcher: icon, version information and application manifest written
// into its resources.
#pragma once

#include "kit/kit_options.h"

// Checks the icon and the version text without touching any executable.
int checkBrandInputs(const KitOptions& options);
// Brands the executable in place (written to a sibling and renamed over it).
int brandExecutable(const char* exePath, const KitOptions& options);

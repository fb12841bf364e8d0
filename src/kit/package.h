// "package": an installer of an installation that create made, an MSI (wixl) or a .deb
// (dpkg-deb), with what it registers on the desktop.
#pragma once

#include "kit/kit_options.h"

int packageInstallation(const KitOptions& options);

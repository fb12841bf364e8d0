// "create": a complete installation from a jar, laid out in a temporary sibling of --out and
// renamed into place only when every step worked.
#pragma once

#include "kit/kit_options.h"

int createInstallation(const KitOptions& options);

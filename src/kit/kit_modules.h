// Which modules go into an installation's runtime, and why each one.
#pragma once

#include "kit/kit_layout.h"
#include "kit/kit_options.h"

// Fills layout->modules. An explicit --modules list is taken as it is. "auto" (the default)
// asks jdeps about layout->analysedJars, with classPath (the installation's jars, separated as
// this system separates paths) and the runtime's feature version for multi-release jars, then
// adds the default set that the runtime has; --add-modules adds to either.
int chooseModules(const KitOptions& o, const char* target, const std::string& classPath,
                  KitLayout* layout);
// The chosen modules as jlink takes them: "a,b,c".
std::string moduleListText(const KitLayout& layout);

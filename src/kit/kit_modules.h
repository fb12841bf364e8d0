// Which modules go into an installation's runtime, and why each one.
#pragma once

#include "kit/app_modules.h"
#include "kit/kit_layout.h"
#include "kit/kit_options.h"

// Fills layout->modules. An explicit --modules list is taken as it is. "auto" (the default)
// asks jdeps about layout->analysedJars, with classPath (the installation's jars, separated as
// this system separates paths) and the runtime's feature version for multi-release jars, then
// adds the default set that the runtime has; --add-modules adds to either. With app (the
// application's modules), "auto" takes the runtime's modules that their descriptors require,
// transitively, and asks jdeps only about the class-path jars, when there are any; linked
// application modules join the list.
int chooseModules(const KitOptions& o, const char* target, const std::string& classPath,
                  const AppModules* app, KitLayout* layout);
// The chosen modules as jlink takes them: "a,b,c".
std::string moduleListText(const KitLayout& layout);
// A jar with a module descriptor (at its root or for Java 9 and later): jdeps reads it as a
// module and wants every module it requires, and jlink links it; a jar without one is an
// automatic module on a module path.
bool isModularJar(const std::string& jar);

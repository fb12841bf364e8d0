// The options of a modular start, as java -p and -m pass them: the installation's lib/mods on
// the module path, its modules resolved for a class-path start, the main module as the root.
#pragma once

#include "support/strings.h"

// With lib/mods, one --module-path of it followed by every --module-path the options hold (the
// JVM keeps only the last one it is given), and --add-modules=ALL-MODULE-PATH when there is no
// MAIN_MODULE; with MAIN_MODULE, -Djdk.module.main=<module> after the user's options, so that
// it wins over a user's own as java's does. Without either, nothing changes.
void addMainModuleOptions(StringList* options);

// The application's own modules: which modules of --module-path the application needs, as the
// JVM resolves them, and whether they are linked into the private runtime or kept in lib/mods.
#pragma once

#include "kit/kit_options.h"

#include <string>
#include <vector>

struct AppModule {
    std::string name;
    std::string path;       // the jar or exploded directory on the module path
    bool automatic;         // a jar without a module descriptor, which jlink cannot link
    std::string requiredBy; // empty for a root
};

struct AppModules {
    // Modules of the module path that the roots require, transitively, roots first.
    std::vector<AppModule> modules;
    // The runtime's modules that those and the roots require, transitively (java.base first).
    std::vector<std::string> jdkModules;
    // Jars of the module path that nothing requires: java -p leaves them out too.
    std::vector<std::string> leftOut;
    // Whether the modules go into the private runtime (1) or into lib/mods (0).
    int linked;
};

// The --module-path values joined as the JVM takes one module path.
std::string modulePathText(const KitOptions& o);
// Checks --module, --module-path and --app-modules before anything is written.
int checkModuleOptions(const KitOptions& o);
// For a class-path application: the modules of the module path (and of the runtime) that its
// jars use, as jdeps finds them, with --add-modules. 0 when jdeps fails (reported).
int classPathModuleRoots(const KitOptions& o, const char* target,
                         const std::vector<std::string>& jars, std::vector<std::string>* roots);
// Resolves the modules as `java -p <module path> -m <module>` does (or, for a class-path
// application, with roots as --add-modules), with the java of the runtime when it runs here,
// else the one on PATH. Reports a module that is not there, a module without a main class, two
// modules with one package, each with the paths, and returns 0; otherwise fills *out, choosing
// where the modules go (--app-modules, or linked when the kit links a runtime and no module is
// automatic).
int resolveAppModules(const KitOptions& o, const char* target,
                      const std::vector<std::string>& roots, AppModules* out);

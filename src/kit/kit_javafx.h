// JavaFX from a module path (Debian's OpenJFX in /usr/share/openjfx/lib, or an SDK's lib): its
// native libraries, which JavaFX loads from the library path when its modules are named.
#pragma once

#include "kit/app_modules.h"
#include "kit/kit_layout.h"
#include "kit/kit_options.h"

#include <filesystem>

// For each JavaFX module among the application's, copies its native libraries beside the
// module's jar in lib/mods, where JavaFX looks first, or, for modules linked into the runtime,
// into lib/libs_amd64 (first on java.library.path, where JavaFX looks from a runtime image);
// from beside its jar, beside the file a link names, or the system's JNI directory. Warns of
// those not found, and of a runtime newer than the JavaFX.
int layOutJavaFxNatives(const KitOptions& o, const AppModules& app, bool windows,
                        const std::filesystem::path& root, KitLayout* layout);

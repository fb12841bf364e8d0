// Runs start-up's environment step as the launcher does (progArgs from the command line, then
// loadEnvFile) and logs what it left behind, one line each:
//   "progArgs: " and an element, for each element; for every argument show:NAME, "NAME: " and the
//   variable's value as both the process environment and the C runtime see it (or <absent>);
//   "classPath: " and "libraryPath: " with the lists of this moment.
#include "platform/platform.h"
#include "settings/class_path.h"
#include "settings/env_file.h"
#include "settings/prog_args.h"
#include "settings/prog_names.h"
#include "support/log.h"
#include "support/strings.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    setLogFileNameProvider(getLogFileName);
    strListAddAll(&progArgs.count, &progArgs.items, argc, argv);
    loadEnvFile();
    for (int i = 0; i < progArgs.count; i++)
        logString("progArgs", progArgs.items[i]);
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "show:", 5) != 0)
            continue;
        const char* name = argv[i] + 5;
        char* value = platformGetEnv(name);
        const char* runtimeValue = getenv(name);
        bool same =
            (!value && !runtimeValue) || (value && runtimeValue && !strcmp(value, runtimeValue));
        logString(name, same ? (value ? value : "<absent>") : "<C runtime differs>");
        free(value);
    }
    logString("classPath", getClassPath());
    logString("libraryPath", getLibraryPath());
    return 0;
}

#include "jvm/module_options.h"

#include "platform/platform.h"
#include "settings/main_module.h"
#include "settings/options.h"
#include "support/log.h"

#include <cstring>

namespace {
const char topic[] = "createJvm";
const char modulePathPrefix[] = "--module-path=";

void logNote(const char* label, const char* text) {
    if (isLogEnabled(topic))
        logString(label, text);
}
} // namespace

void addMainModuleOptions(StringList* options) {
    if (!options)
        return;
    const char* modulesDir = getModulesDir();
    if (modulesDir) {
        char* modulePath = nullptr;
        strSet(&modulePath, modulesDir);
        const size_t prefixLength = strlen(modulePathPrefix);
        for (int i = 0; i < options->count;) {
            const char* option = options->items[i];
            if (strncmp(option, modulePathPrefix, prefixLength) != 0) {
                i++;
                continue;
            }
            // The user's modules come after the application's: they cannot take the place of
            // one of its modules, and the application still finds its own.
            if (option[prefixLength]) {
                const char separator[2] = {platformListSeparator, '\0'};
                strAppend(&modulePath, separator);
                strAppend(&modulePath, option + prefixLength);
            }
            logNote("Module path joined after the installation's lib/mods", option);
            strListRemoveAt(i, &options->count, options->items);
        }
        strListAddJoined(options, modulePathPrefix, modulePath);
        strFree(&modulePath);
        if (!getMainModule())
            strListAddJoined(options, "--add-modules=ALL-MODULE-PATH");
    }
    char* name = getMainModuleName();
    if (name)
        strListAddJoined(options, "-Djdk.module.main=", name);
    strFree(&name);
}

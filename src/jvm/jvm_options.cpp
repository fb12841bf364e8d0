#include "jvm/jvm_options.h"

#include "jvm/app_cds.h"
#include "jvm/crash_file.h"
#include "jvm/heap_size.h"
#include "jvm/launch_properties.h"
#include "jvm/manifest_options.h"
#include "jvm/module_options.h"
#include "jvm/runtime_release.h"
#include "platform/platform.h"
#include "settings/class_path.h"
#include "settings/java_options.h"
#include "settings/main_module.h"
#include "settings/options.h"
#include "settings/user_vm_options.h"
#include "support/log.h"

#include <cstdlib>
#include <cstring>

namespace {
const char* const topic = "createJvm";
const char* const defaultModuleOption = "--add-modules=java.se.ee";
// The launch sequence sets it; a host that embeds the core keeps the default.
int noSplash = 1;

int isJvmOption(const char* arg) {
    static const char* const prefixes[] = {"-D", "/D", "-X", "/X", "--"};
    if (!arg)
        return 0;
    for (const char* prefix : prefixes)
        if (strncmp(arg, prefix, 2) == 0)
            return 1;
    return 0;
}

int lastIndexWithPrefix(const StringList* options, const char* prefix) {
    size_t length = strlen(prefix);
    for (int i = options->count - 1; i >= 0; i--)
        if (options->items[i] && strncmp(options->items[i], prefix, length) == 0)
            return i;
    return -1;
}

// The module exists only in Java 9 and 10; any later runtime refuses to start with it.
int wantsDefaultModuleOption(const char* jreHome) {
    if (runtimeListsModule(jreHome, "java.se.ee"))
        return 1;
    if (isLogEnabled(topic)) {
        char* releaseFile = runtimeReleaseFile(jreHome);
        logString("Leaving out --add-modules=java.se.ee, the runtime does not list java.se.ee "
                  "in the MODULES of",
                  releaseFile);
        strFree(&releaseFile);
    }
    return 0;
}

} // namespace

char** selectJvmOptions(int argc, char* const* argv, unsigned* count) {
    if (!argv || !count || argc <= 0)
        return nullptr;
    unsigned selected = 0;
    for (int i = 0; i < argc; i++)
        selected += isJvmOption(argv[i]) ? 1 : 0;
    if (selected == 0)
        return nullptr;
    char** array = (char**)calloc(selected, sizeof(char*));
    if (!array)
        return nullptr;
    unsigned n = 0;
    // Copied whole, whatever their length: a cut option would mean something else.
    for (int i = 0; i < argc; i++)
        if (isJvmOption(argv[i]))
            array[n++] = strdup(argv[i]);
    for (unsigned i = 0; i < n; i++) {
        if (!array[i]) {
            freeJvmOptions(&array, &n);
            return nullptr;
        }
    }
    *count = n;
    return array;
}

void freeJvmOptions(char*** array, unsigned* count) {
    if (!array || !count || !*array)
        return;
    for (unsigned i = 0; i < *count; i++)
        free((*array)[i]);
    free(*array);
    *array = nullptr;
    *count = 0;
}

void setNoSplash(int value) {
    noSplash = value;
}

void assembleJvmOptions(int argc, char* const* argv, const char* jreHome, StringList* options,
                        int* xmxIndex, int* xmsIndex) {
    if (!options || !xmxIndex || !xmsIndex)
        return;
    unsigned selectedCount = 0;
    char** selected = selectJvmOptions(argc, argv, &selectedCount);
    // The JVM-only channels come before the command line, whose options therefore win; the
    // user's own file comes after the installation's JDK_JAVA_OPTIONS.
    StringList fromEnvironment{};
    addJdkJavaOptions(&fromEnvironment);
    addUserVmOptions(&fromEnvironment);
    int modulesGiven = 0;
    for (int i = 0; i < fromEnvironment.count; i++)
        modulesGiven = modulesGiven || strncmp(fromEnvironment.items[i], "--add-modules", 13) == 0;
    for (unsigned i = 0; i < selectedCount; i++)
        modulesGiven = modulesGiven || strncmp(selected[i], "--add-modules", 13) == 0;
    if (!modulesGiven && wantsDefaultModuleOption(jreHome))
        strListAdd(&options->count, &options->items, defaultModuleOption, (const char*)nullptr);
    strListAddAll(&options->count, &options->items, fromEnvironment.count, fromEnvironment.items);
    strListFree(&fromEnvironment.count, &fromEnvironment.items);
    strListAddAll(&options->count, &options->items, (int)selectedCount, selected);
    freeJvmOptions(&selected, &selectedCount);

    *xmxIndex = lastIndexWithPrefix(options, "-Xmx");
    *xmsIndex = lastIndexWithPrefix(options, "-Xms");
    char* classPath = appCdsClassPath(getClassPath());
    strListAddJoined(options, "-Djava.class.path=", classPath);
    strFree(&classPath);
    // Where the JVM keeps its default library path, createJvm puts ours in front of it.
    if (!platformJvmKeepsDefaultLibraryPath)
        strListAddJoined(options, "-Djava.library.path=", getLibraryPath());
    addMainModuleOptions(options);
    // java -m reads no jar's manifest.
    if (!getMainModule())
        addManifestJvmOptions(jreHome, options);
    addLaunchProperties(argc, argv, options);
    if (noSplash && platformJvmReducesSignals)
        strListAdd(&options->count, &options->items, "-Xrs", (const char*)nullptr);
    sizeJvmHeap(options, xmxIndex, xmsIndex);
    addCrashFileOption(options);
    // Last: the archive's options are all that -useAppCds adds.
    addAppCdsOptions(jreHome, options);
}

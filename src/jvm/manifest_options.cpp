#include "jvm/manifest_options.h"

#include "jvm/runtime_release.h"
#include "platform/platform.h"
#include "settings/class_path.h"
#include "settings/jar_manifest.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/fatal_error.h"
#include "support/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const char* const topic = "createJvm";
// The class JarHelper's own manifest names as its Premain-Class.
const char helperAgentClass[] = "com.veltronics.common.utils.jar.JarHelper";
char* agentClass = nullptr;

void logNote(const char* label, const char* text) {
    if (isLogEnabled(topic))
        logString(label, text);
}

void addOption(StringList* options, const char* first, const char* second, const char* third) {
    char* option = nullptr;
    strAppend(&option, first);
    strAppend(&option, second);
    strAppend(&option, third);
    if (option)
        strListAdd(&options->count, &options->items, option, (const char*)nullptr);
    strFree(&option);
}

[[noreturn]] void refuseJar(const char* why) {
    // java's own words, then ours.
    const char corruptJar[] = "Invalid or corrupt jarfile: %s";
    size_t size = sizeof corruptJar + strlen(why);
    char* message = (char*)malloc(size);
    if (message)
        snprintf(message, size, corruptJar, why);
    logString("Application jar", getJarFileName());
    fatalError(message ? message : corruptJar);
}

// "module/package", as java reads an entry: anything else it passes over, and so do we, since
// the JVM would refuse to start on it (or read a target list out of '=' and ',').
int isModulePackage(const char* entry) {
    const char* slash = strchr(entry, '/');
    return slash && slash != entry && slash[1] && !strchr(slash + 1, '/') && !strpbrk(entry, "=,");
}

// java passes over a module the runtime lacks; the JVM would print a warning for it. A
// runtime whose release file lists no modules is taken at its word for any.
int runtimeHasModule(const char* jreHome, const char* entry) {
    if (!runtimeListsModule(jreHome, "java.base"))
        return 1;
    char* module = nullptr;
    strSet(&module, entry);
    if (module)
        *strchr(module, '/') = '\0';
    int listed = module && runtimeListsModule(jreHome, module);
    strFree(&module);
    return listed;
}

void addModuleOptions(const char* jreHome, const JarManifest* manifest, const char* attribute,
                      const char* option, StringList* options) {
    const char* value = jarManifestValue(manifest, attribute);
    if (!value)
        return;
    logNote(attribute, value);
    StringList entries{};
    splitManifestList(value, &entries);
    for (int i = 0; i < entries.count; i++) {
        const char* entry = entries.items[i];
        if (!isModulePackage(entry))
            logNote("Passed over, not module/package", entry);
        else if (!runtimeHasModule(jreHome, entry))
            logNote("Passed over, the runtime lacks its module", entry);
        else
            addOption(options, option, entry, "=ALL-UNNAMED");
    }
    strListFree(&entries.count, &entries.items);
}

// The class path's jar whose manifest names JarHelper as its Premain-Class; null when none.
char* findHelperAgentJar() {
    char* found = nullptr;
    const char* classPath = getClassPath();
    StringList entries{};
    strListSplit(&entries.count, &entries.items, classPath, platformListSeparator);
    for (int i = 0; i < entries.count && !found; i++) {
        const char* entry = entries.items[i];
        if (endsWith(entry, ".jar")) {
            JarManifest manifest{};
            const char* why = nullptr;
            const char* premain = nullptr;
            if (readJarManifest(entry, &manifest, &why))
                premain = jarManifestValue(&manifest, "Premain-Class");
            if (premain && strcmp(premain, helperAgentClass) == 0)
                strSet(&found, entry);
            freeJarManifest(&manifest);
        }
    }
    strListFree(&entries.count, &entries.items);
    return found;
}

void addAgentOption(const char* jreHome, const char* value, StringList* options) {
    logNote("Launcher-Agent-Class", value);
    // java takes the class name without the spaces around it.
    while (*value == ' ')
        value++;
    char* name = nullptr;
    strSet(&name, value);
    for (size_t n = name ? strlen(name) : 0; n > 0 && name[n - 1] == ' '; n--)
        name[n - 1] = '\0';
    if (!name || !*name) {
        logNote("Passed over, no class named", value);
        strFree(&name);
        return;
    }
    // java leaves the agent out, without a word, on a runtime without java.instrument.
    if (runtimeListsModule(jreHome, "java.base") &&
        !runtimeListsModule(jreHome, "java.instrument")) {
        logNote("Passed over, the runtime lacks java.instrument", name);
        strFree(&name);
        return;
    }
    // Our helper, as the JVM's agent, keeps the Instrumentation for the agent's agentmain.
    char* helperJar = findHelperAgentJar();
    if (!helperJar) {
        logString("Class path", getClassPath());
        fatalError("Cannot run the Launcher-Agent-Class: the class path has no JarHelper "
                   "that can act as the agent (JarHelper out of date?)");
    }
    addOption(options, "-javaagent:", helperJar, "");
    strFree(&helperJar);
    strFree(&agentClass);
    agentClass = name;
}
} // namespace

void addManifestJvmOptions(const char* jreHome, StringList* options) {
    strFree(&agentClass);
    JarManifest manifest{};
    const char* why = nullptr;
    if (!readJarManifest(getJarFileName(), &manifest, &why)) {
        freeJarManifest(&manifest);
        // A jar that cannot be opened is JarHelper's to report, in its own words, once the VM
        // runs; one that opens but is no sound jar java -jar refuses, and so do we.
        if (platformGetFileInfo(getJarFileName(), nullptr, nullptr, nullptr) &&
            strcmp(why, jarUnreadable) != 0)
            refuseJar(why);
        logNote("Application jar's manifest not read, so none of its Add-Opens, Add-Exports, "
                "Enable-Native-Access or Launcher-Agent-Class applies",
                getJarFileName() ? getJarFileName() : "(none)");
        logNote("Why", why);
        return;
    }
    const char* opens = jarManifestValue(&manifest, "Add-Opens");
    const char* exports = jarManifestValue(&manifest, "Add-Exports");
    const char* nativeAccess = jarManifestValue(&manifest, "Enable-Native-Access");
    const char* agent = jarManifestValue(&manifest, "Launcher-Agent-Class");
    if (!opens && !exports && !nativeAccess && !agent) {
        freeJarManifest(&manifest);
        return;
    }
    int version = runtimeJavaVersion(jreHome);
    if (version < 9) {
        // Java 8 knows none of these attributes; a runtime of unknown version is not trusted
        // with options it might refuse.
        logNote("Manifest module attributes passed over, the runtime's version is",
                version ? "before 9" : "unknown");
        freeJarManifest(&manifest);
        return;
    }
    addModuleOptions(jreHome, &manifest, "Add-Opens", "--add-opens=", options);
    addModuleOptions(jreHome, &manifest, "Add-Exports", "--add-exports=", options);
    if (nativeAccess) {
        logNote("Enable-Native-Access", nativeAccess);
        // The attribute came with Java 22; older runtimes' java ignores it, whatever it says.
        if (version < 22) {
            logNote("Passed over, the runtime is older than 22", nativeAccess);
        } else if (strcmp(nativeAccess, "ALL-UNNAMED") == 0) {
            addOption(options, "--enable-native-access=ALL-UNNAMED", "", "");
        } else {
            // java's own words, so that the user finds the same answers.
            const char illegalNativeAccess[] = "illegal value \"%s\" for Enable-Native-Access "
                                               "manifest attribute. Only ALL-UNNAMED is allowed";
            size_t size = sizeof illegalNativeAccess + strlen(nativeAccess);
            char* message = (char*)malloc(size);
            if (message)
                snprintf(message, size, illegalNativeAccess, nativeAccess);
            logString("Application jar", getJarFileName());
            fatalError(message ? message : illegalNativeAccess);
        }
    }
    if (agent)
        addAgentOption(jreHome, agent, options);
    freeJarManifest(&manifest);
}

const char* getLauncherAgentClass() {
    return agentClass;
}

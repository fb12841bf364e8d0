#include "jvm/manifest_options.h"

#include "jvm/runtime_packages.h"
#include "jvm/runtime_release.h"
#include "platform/platform.h"
#include "settings/class_path.h"
#include "settings/jar_manifest.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "settings/zip_directory.h"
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
bool fxApplicationNamed = false;

void logNote(const char* label, const char* text) {
    if (isLogEnabled(topic))
        logString(label, text);
}

// Ends the start with the message that format makes of the value (its one %s), after the log
// line that names the jar.
[[noreturn]] void refuseJar(const char* format, const char* value) {
    size_t size = strlen(format) + strlen(value ? value : "") + 1;
    char* message = (char*)malloc(size);
    if (message)
        snprintf(message, size, format, value ? value : "");
    logString("Application jar", getJarFileName());
    fatalError(message ? message : format);
}

bool hasOption(const StringList* options, const char* option) {
    for (int i = 0; i < options->count; i++)
        if (strcmp(options->items[i], option) == 0)
            return true;
    return false;
}

// The "module/package" of an entry as java -jar reads it: trimmed of spaces and control
// characters at both ends, '/' at its end dropped, then exactly one '/' between two names.
// Anything else java passes over, and so do we, since the JVM would refuse to start on it (or
// read a target list out of '=' and ','). A new dynamic string, or null.
char* modulePackage(const char* entry) {
    const char* start = entry;
    const char* end = entry + strlen(entry);
    while (start < end && (unsigned char)*start <= ' ')
        start++;
    while (end > start && (unsigned char)end[-1] <= ' ')
        end--;
    while (end > start && end[-1] == '/')
        end--;
    const char* slash = (const char*)memchr(start, '/', (size_t)(end - start));
    if (!slash || slash == start || memchr(slash + 1, '/', (size_t)(end - slash - 1)))
        return nullptr;
    for (const char* p = start; p < end; p++)
        if ((unsigned char)*p <= ' ' || *p == '=' || *p == ',')
            return nullptr;
    char* found = (char*)malloc((size_t)(end - start) + 1);
    if (found) {
        memcpy(found, start, (size_t)(end - start));
        found[end - start] = '\0';
    }
    return found;
}

// java passes over a module the runtime lacks; the JVM would print a warning for it. A
// runtime whose release file lists no modules is taken at its word for any.
int runtimeHasModule(const char* jreHome, const char* module) {
    return !runtimeListsModule(jreHome, "java.base") || runtimeListsModule(jreHome, module);
}

void addModuleOptions(const char* jreHome, RuntimePackages* packages, const JarManifest* manifest,
                      const char* attribute, const char* option, StringList* options) {
    const char* value = jarManifestValue(manifest, attribute);
    if (!value)
        return;
    logNote(attribute, value);
    StringList entries{};
    splitManifestList(value, &entries);
    for (int i = 0; i < entries.count; i++) {
        const char* entry = entries.items[i];
        char* module = modulePackage(entry);
        char* package = module ? strchr(module, '/') : nullptr;
        if (package)
            *package++ = '\0';
        if (!package) {
            logNote("Passed over, not module/package", entry);
        } else if (!runtimeHasModule(jreHome, module)) {
            logNote("Passed over, the runtime lacks its module", entry);
        } else if (runtimeModuleHasPackage(packages, module, package) == 0) {
            // java opens only a package its module holds; the JVM would warn of any other.
            logNote("Passed over, its module lacks the package", entry);
        } else {
            char* added = nullptr;
            strSet(&added, option);
            strAppend(&added, module);
            strAppend(&added, "/");
            strAppend(&added, package);
            strAppend(&added, "=ALL-UNNAMED");
            // Each option costs the JVM one of its 1000 numbered properties; java opens a
            // package once however often the manifest names it.
            if (added && !hasOption(options, added))
                strListAdd(&options->count, &options->items, added, (const char*)nullptr);
            strFree(&added);
        }
        free(module);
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
    // java leaves the agent out, without a word, on a runtime without java.instrument.
    if (runtimeListsModule(jreHome, "java.base") &&
        !runtimeListsModule(jreHome, "java.instrument")) {
        logNote("Passed over, the runtime lacks java.instrument", value);
        strFree(&name);
        return;
    }
    if (!name || !*name) {
        // java's own words, then ours.
        refuseJar("error loading java agent in %s: its Launcher-Agent-Class names no class",
                  getJarFileName());
    }
    // Our helper, as the JVM's agent, keeps the Instrumentation for the agent's agentmain.
    char* helperJar = findHelperAgentJar();
    if (!helperJar) {
        logString("Class path", getClassPath());
        fatalError("Cannot run the Launcher-Agent-Class: the class path has no JarHelper "
                   "that can act as the agent (JarHelper out of date?)");
    }
    strListAddJoined(options, "-javaagent:", helperJar);
    strFree(&helperJar);
    strFree(&agentClass);
    agentClass = name;
}
} // namespace

void addManifestJvmOptions(const char* jreHome, StringList* options) {
    strFree(&agentClass);
    fxApplicationNamed = false;
    JarManifest manifest{};
    const char* why = nullptr;
    if (!readJarManifest(getJarFileName(), &manifest, &why)) {
        freeJarManifest(&manifest);
        // A jar that cannot be opened, or is no zip at all (empty, other bytes), is JarHelper's
        // to report, in its own words, once the VM runs; one that is a zip but no sound jar
        // java -jar refuses, and so do we.
        if (platformGetFileInfo(getJarFileName(), nullptr, nullptr, nullptr) &&
            strcmp(why, jarUnreadable) != 0 && strcmp(why, zipNotZip) != 0)
            refuseJar("Invalid or corrupt jarfile: %s", why); // java's own words, then ours
        logNote("Application jar's manifest not read, so none of its Add-Opens, Add-Exports, "
                "Enable-Native-Access or Launcher-Agent-Class applies",
                getJarFileName() ? getJarFileName() : "(none)");
        logNote("Why", why);
        return;
    }
    // Read here with the rest, so that the start need not open the jar again to ask.
    fxApplicationNamed = jarManifestValue(&manifest, "JavaFX-Application-Class") != nullptr;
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
    RuntimePackages* packages = opens || exports ? openRuntimePackages(jreHome) : nullptr;
    addModuleOptions(jreHome, packages, &manifest, "Add-Opens", "--add-opens=", options);
    addModuleOptions(jreHome, packages, &manifest, "Add-Exports", "--add-exports=", options);
    closeRuntimePackages(packages);
    if (nativeAccess) {
        logNote("Enable-Native-Access", nativeAccess);
        // The attribute came with Java 22; older runtimes' java ignores it, whatever it says.
        if (version < 22) {
            logNote("Passed over, the runtime is older than 22", nativeAccess);
        } else if (strcmp(nativeAccess, "ALL-UNNAMED") == 0) {
            strListAddJoined(options, "--enable-native-access=ALL-UNNAMED");
        } else {
            // java's own words, so that the user finds the same answers.
            refuseJar("illegal value \"%s\" for Enable-Native-Access manifest attribute. Only "
                      "ALL-UNNAMED is allowed",
                      nativeAccess);
        }
    }
    if (agent)
        addAgentOption(jreHome, agent, options);
    freeJarManifest(&manifest);
}

const char* getLauncherAgentClass() {
    return agentClass;
}

int manifestNamesFxApplication() {
    return fxApplicationNamed;
}

/*
 * Works out the modules of an installation's runtime and notes a reason for each in
 * layout->modules. chooseModules either takes an explicit list or combines the application's
 * requirements, the answer of jdeps and a default set; added modules and linked application
 * modules follow. The order matters: some defaults depend on what is already chosen, and addModule
 * keeps the first reason given. askJdeps runs the tool up to three times, asking for less when
 * dependencies cannot be found, and reads the modules from the last line of output.
 */
#include "kit/kit_modules.h"

#include "kit/kit_files.h"
#include "kit/kit_report.h"
#include "kit/kit_text.h"
#include "kit/kit_tools.h"
#include "platform/platform.h"
#include "settings/zip_directory.h"

#include <cstring>
#include <set>

namespace {
// Modules that desktop applications load by name or as services, which jdeps cannot see in
// their classes; some only beside a module that jdeps found. What each adds to a stripped
// runtime is in the user guide.
struct DefaultModule {
    const char* name;
    // Null when the module is wanted by itself; otherwise the module that must already be in the
    // layout.
    const char* onlyWith;
    // The last feature version, inclusive, that still wants the module: with 21, a runtime of 21
    // gets it and one of 22 does not.
    int lastFeature; // 0: any
};
const DefaultModule defaultModules[] = {
    // Elliptic curves for TLS and signatures; from JDK 22 on java.base has them and this module
    // is empty, deprecated for removal.
    {"jdk.crypto.ec", nullptr, 21},
    {"jdk.charsets", nullptr, 0},    // the extended character sets: EBCDIC, x-IBM930, ...
    {"jdk.localedata", nullptr, 0},  // dates, numbers and names of every locale but English
    {"jdk.zipfs", nullptr, 0},       // FileSystems.newFileSystem of a zip or jar
    {"jdk.unsupported", nullptr, 0}, // sun.misc.Unsafe, which libraries reach by reflection
    {"jdk.accessibility", "java.desktop", 0}, // assistive technologies, loaded by name
};

// The first reason stays: a module that jdeps found and --add-modules names again keeps "jdeps".
// The list holds no name twice and keeps the order of arrival.
void addModule(KitLayout* layout, const std::string& name, const char* why) {
    for (const KitModule& m : layout->modules)
        if (m.name == name)
            return;
    layout->modules.push_back({name, why});
}

// The runtime's modules, from its release file or else its jmods; empty when unknown.
std::set<std::string> runtimeModules(const char* home) {
    // Only the release file is read here. When it yields nothing, the empty set tells runtimeHas
    // to look for jmod files instead.
    std::set<std::string> modules;
    for (const std::string& m : splitOn(runtimeReleaseValue(home, "MODULES"), " "))
        modules.insert(m);
    return modules;
}

bool runtimeHas(const char* home, const std::set<std::string>& modules, const char* name) {
    // A known list is final: a module absent from it is not looked for among the jmods.
    if (!modules.empty())
        return modules.count(name) != 0;
    return isFile(std::string(home) + "/jmods/" + name + ".jmod");
}

// Accepts both separators, so "lib\a.jar" and "lib/a.jar" both give "a.jar"; a path without one
// comes back whole.
std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Trailing blanks and line ends go first, or the last line would be the empty one after the final
// newline. "note\njava.base,java.sql\r\n" gives "java.base,java.sql", and blank text gives an
// empty string.
std::string lastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    size_t start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// The classes that jdeps reports as not found: lines "   a.B   -> c.D   not found".
std::vector<std::string> missingClasses(const std::string& text) {
    // The set drops classes that several lines report and sorts the rest.
    std::set<std::string> found;
    for (const std::string& line : splitOn(text, "\r\n")) {
        if (line.find("not found") == std::string::npos)
            continue;
        std::vector<std::string> words = splitOn(line, " \t");
        // Written as i + 1 < size because size() - 1 would wrap around for an empty list. The test
        // for "not" skips lines such as "a.jar -> not found", where no class follows the arrow.
        for (size_t i = 0; i + 1 < words.size(); i++)
            if (words[i] == "->" && words[i + 1] != "not")
                found.insert(words[i + 1]);
    }
    return std::vector<std::string>(found.begin(), found.end());
}

// A failure of jdeps in one line: the module it names when it names one, and the way out.
int jdepsFailure(int code, const std::string& text) {
    size_t at = text.find("Module ");
    // Passes npos on when "Module " is absent, so a single test below covers both searches.
    size_t notFound = at == std::string::npos ? at : text.find(" not found", at);
    if (notFound != std::string::npos) {
        // 7 is the length of "Module ". In "Module a.b not found, required by c.d", at is 0 and
        // notFound is 10, which leaves the 3 characters "a.b"; requiredBy then becomes "c.d".
        std::string module = text.substr(at + 7, notFound - at - 7);
        std::string requiredBy;
        const char by[] = " not found, required by ";
        if (text.compare(notFound, sizeof by - 1, by) == 0) {
            size_t start = notFound + sizeof by - 1;
            size_t end = text.find_first_of(" \r\n", start);
            requiredBy = text.substr(start, end == std::string::npos ? end : end - start);
        }
        return kitError("jdeps cannot analyse the jars: module %s is not found%s%s; put the jar "
                        "that holds it among --jars, or name the runtime's modules yourself "
                        "with --modules a,b,... (jdeps then does not run; --add-modules adds "
                        "more)",
                        module.c_str(), requiredBy.empty() ? "" : ", required by ",
                        requiredBy.c_str());
    }
    std::string first;
    for (const std::string& line : splitOn(text, "\r\n"))
        if (line.find_first_not_of(" \t") != std::string::npos) {
            first = line;
            break;
        }
    return kitError("jdeps failed (exit code %d): %s; name the runtime's modules yourself with "
                    "--modules a,b,... (jdeps then does not run; --add-modules adds more)",
                    code, first.c_str());
}

// A null app, meaning no modular application, has no modules: the loop condition tests it before
// each access.
bool isAppModule(const AppModules* app, const std::string& name) {
    for (size_t i = 0; app && i < app->modules.size(); i++)
        if (app->modules[i].name == name)
            return true;
    return false;
}

int askJdeps(const KitOptions& o, const char* target, const std::string& classPath,
             const AppModules* app, KitLayout* layout) {
    // The tool and this option hold positions 0 and 1, so the retries can insert another option at
    // position 2.
    std::vector<std::string> args = {jdkTool(o.runtime, target, "jdeps"), "--print-module-deps"};
    if (o.modulePathCount > 0) {
        args.push_back("--module-path");
        args.push_back(modulePathText(o));
    }
    int feature = runtimeFeatureVersion(o.runtime);
    // Makes jdeps read the class versions that this runtime would load from a multi-release jar; a
    // runtime of 17 gives "--multi-release 17".
    if (feature >= 9) {
        args.push_back("--multi-release");
        args.push_back(std::to_string(feature));
    }
    if (!classPath.empty()) {
        args.push_back("--class-path");
        args.push_back(classPath);
    }
    // The jars have to stay the last arguments: the retry below cuts them off by their count.
    args.insert(args.end(), layout->analysedJars.begin(), layout->analysedJars.end());
    kitStepStart("asking jdeps for the modules that %u jar(s) need",
                 (unsigned)layout->analysedJars.size());
    std::string text;
    int code = runTool(args, &text);
    if (code != 0 && text.find("Missing dependencies") != std::string::npos) {
        // Again, past what cannot be found: the application may never touch it.
        std::vector<std::string> missing = missingClasses(text);
        args.insert(args.begin() + 2, "--ignore-missing-deps");
        code = runTool(args, &text);
        std::string list;
        // Names at most 12 classes: for 15 missing ones the list ends with ", and 3 more".
        for (size_t i = 0; i < missing.size() && i < 12; i++)
            list += (i ? ", " : "") + missing[i];
        if (missing.size() > 12)
            list += ", and " + std::to_string(missing.size() - 12) + " more";
        kitWarning("jdeps cannot find %u class(es) that the jars use: %s; the modules those "
                   "would need are not known (add them with --add-modules if the application "
                   "uses them)",
                   (unsigned)missing.size(), list.c_str());
    }
    if (code != 0 && text.find(" not found, required by ") != std::string::npos) {
        // Again with the modular jars (the application jar aside) on the class path alone.
        std::vector<std::string> kept, left;
        // The jar at index 0 is kept even when it is modular, so jdeps still has something to
        // analyse.
        for (size_t i = 0; i < layout->analysedJars.size(); i++)
            (i > 0 && isModularJar(layout->analysedJars[i]) ? left : kept)
                .push_back(layout->analysedJars[i]);
        if (!left.empty()) {
            // Drops exactly the analysed jars from the end and leaves the options, the class path
            // among them, in place.
            args.resize(args.size() - layout->analysedJars.size());
            args.insert(args.end(), kept.begin(), kept.end());
            // The earlier retry may have inserted the option already. Position 2 exists, because
            // kept holds at least the first jar.
            if (args[2] != "--ignore-missing-deps")
                args.insert(args.begin() + 2, "--ignore-missing-deps");
            // A buffer of its own, so that when this run fails too, code and text still describe
            // the earlier failure for jdepsFailure.
            std::string retry;
            if (runTool(args, &retry) == 0) {
                code = 0;
                text = retry;
                std::string names;
                for (size_t i = 0; i < left.size() && i < 6; i++)
                    names += (i ? ", " : "") + fileNameOf(left[i]);
                kitWarning("jdeps cannot read %u modular jar(s) as modules, since they require "
                           "modules that no jar here holds (the JVM loads them from the class "
                           "path, where that does not matter): %s%s; their classes are read "
                           "only where other jars use them",
                           (unsigned)left.size(), names.c_str(), left.size() > 6 ? ", ..." : "");
            }
        }
    }
    kitStepEnd();
    if (code != 0)
        return jdepsFailure(code, text);
    // jdeps may print other lines before its answer, which is one comma-separated line. No answer
    // at all is taken as java.base.
    std::string line = lastLine(text);
    if (line.empty())
        line = "java.base";
    // The application's own modules are the module path's, not the runtime's.
    for (const std::string& m : splitOn(line, ","))
        if (!isAppModule(app, m))
            addModule(layout, m, "jdeps");
    return 1;
}
// Lets the zip reader fetch bytes through the platform layer; context is the open file that
// isModularJar puts into the source.
int readJarAt(void* context, uint64_t offset, void* buffer, size_t size) {
    return platformReadFileAt(static_cast<PlatformReadFile*>(context), offset, buffer, size);
}

} // namespace

bool isModularJar(const std::string& jar) {
    // Opening the file fills in the size, and the context can only follow once the file is open. A
    // jar that cannot be opened counts as not modular.
    ZipSource source = {0, readJarAt, nullptr};
    PlatformReadFile* file = platformOpenReadFile(jar.c_str(), &source.size);
    if (!file)
        return false;
    source.context = file;
    bool modular = false;
    for (const char* name : {"module-info.class", "META-INF/versions/9/module-info.class"}) {
        ZipEntry entry;
        int otherCase = 0;
        const char* why = nullptr;
        // Once one name is found, the || skips the search for the next. Only a result of 1 counts
        // as found.
        modular = modular || findZipEntry(&source, name, &entry, &otherCase, &why) == 1;
    }
    platformCloseReadFile(file);
    return modular;
}

int chooseModules(const KitOptions& o, const char* target, const std::string& classPath,
                  const AppModules* app, KitLayout* layout) {
    // Starts afresh, so modules from an earlier call do not linger.
    layout->modules.clear();
    const char* modules = o.modules ? o.modules : "auto";
    if (strcmp(modules, "auto") != 0) {
        for (const std::string& m : splitOn(modules, ", "))
            addModule(layout, m, "asked for");
    } else {
        if (app)
            for (const std::string& m : app->jdkModules)
                addModule(layout, m, "requires");
        // askJdeps has already reported its error when it returns 0, so nothing is added here.
        if ((!app || !layout->analysedJars.empty()) && !askJdeps(o, target, classPath, app, layout))
            return 0;
        std::set<std::string> present = runtimeModules(o.runtime);
        int feature = runtimeFeatureVersion(o.runtime);
        for (const DefaultModule& m : defaultModules) {
            bool wanted = !m.lastFeature || feature <= m.lastFeature;
            if (m.onlyWith) {
                // Looks at the modules chosen so far: jdk.accessibility comes in only if
                // java.desktop is already there. Names from --add-modules join after this loop and
                // do not count.
                bool beside = false;
                for (const KitModule& chosen : layout->modules)
                    beside = beside || chosen.name == m.onlyWith;
                wanted = wanted && beside;
            }
            // A default that the runtime lacks is left out silently, whereas modules the user
            // names are added without this check.
            if (wanted && runtimeHas(o.runtime, present, m.name))
                addModule(layout, m.name, "default set");
        }
    }
    // Application modules are skipped here; if they are linked, the next step adds them with the
    // reason "application".
    if (o.addModules)
        for (const std::string& m : splitOn(o.addModules, ", "))
            if (!isAppModule(app, m))
                addModule(layout, m, "asked for");
    if (app && app->linked)
        for (const AppModule& m : app->modules)
            addModule(layout, m.name, "application");
    if (layout->modules.empty())
        return kitError("--modules names no module");
    return 1;
}

std::string moduleListText(const KitLayout& layout) {
    std::string text;
    for (const KitModule& m : layout.modules)
        text += (text.empty() ? "" : ",") + m.name;
    return text;
}

#include "kit/app_modules.h"

#include "kit/kit_files.h"
#include "kit/kit_modules.h"
#include "kit/kit_report.h"
#include "kit/kit_text.h"
#include "kit/kit_tools.h"
#include "platform/platform.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = line.find_first_not_of(" \t\r", at)) != std::string::npos) {
        size_t end = line.find_first_of(" \t\r", at);
        out.push_back(line.substr(at, end == std::string::npos ? end : end - at));
        at = end;
    }
    return out;
}

// "file:///a%20b/x.jar" as a path; empty for another scheme (jrt: is the runtime's).
std::string pathOfLocation(const std::string& location) {
    if (location.compare(0, 5, "file:") != 0)
        return "";
    std::string uri = location.substr(5);
    if (uri.compare(0, 2, "//") == 0)
        uri = uri.substr(uri.find('/', 2) == std::string::npos ? uri.size() : uri.find('/', 2));
    std::string path = percentDecoded(uri);
    // A Windows java writes "file:///C:/x/a.jar".
    if (path.size() > 2 && path[0] == '/' && path[2] == ':')
        path = path.substr(1);
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

// The java that resolves the modules: the runtime's own when it runs here.
std::string javaTool(const KitOptions& o, const char* target) {
    if (o.runtime && strcmp(target, platformTargetName) == 0)
        return jdkTool(o.runtime, target, "java");
    return "java";
}

// java's own words: the exception's line after "Error occurred during initialization of boot
// layer", or its "Error:" line, or its last line.
std::string javaErrorLine(const std::string& text) {
    std::vector<std::string> lines = splitOn(text, "\n");
    for (size_t i = 0; i < lines.size(); i++) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find("Error occurred during initialization of boot layer") == 0 &&
            i + 1 < lines.size())
            return lines[i + 1];
        if (line.compare(0, 7, "Error: ") == 0)
            return line.substr(7);
        if (line.find("does not have a ModuleMainClass attribute") != std::string::npos)
            return line;
    }
    return lines.empty() ? "" : lines.back();
}

// "java.lang.module.FindException: Module x not found" without the exception's class.
std::string withoutExceptionName(const std::string& line) {
    size_t colon = line.find(": ");
    if (colon != std::string::npos && line.compare(0, 5, "java.") == 0 && line.find(' ') > colon)
        return line.substr(colon + 2);
    return line;
}

// The modules that a resolution names, and where each one lies.
struct Resolution {
    std::vector<std::string> roots;
    std::map<std::string, std::string> locations;
    std::map<std::string, std::vector<std::string>>
    requires;
};

void readResolution(const std::string& text, Resolution* r) {
    for (const std::string& line : splitOn(text, "\n")) {
        std::vector<std::string> w = words(line);
        // An automatic module's line ends with "automatic".
        if (w.size() >= 3 && w[0] == "root") {
            r->roots.push_back(w[1]);
            r->locations[w[1]] = w[2];
        } else if (w.size() >= 4 && w[1] == "requires") {
            r->requires[w[0]].push_back(w[2]);
            r->locations[w[2]] = w[3];
        }
    }
}

// Each module the line names ("module a", "Modules c and a", "required by b") with its path.
std::string pathsOfNamedModules(const std::string& line, const Resolution& r) {
    std::string paths;
    std::set<std::string> named;
    for (std::string w : words(line)) {
        while (!w.empty() && (w.back() == ',' || w.back() == '.' || w.back() == ':'))
            w.pop_back();
        auto at = r.locations.find(w);
        if (at == r.locations.end() || !named.insert(w).second)
            continue;
        std::string path = pathOfLocation(at->second);
        if (!path.empty())
            paths += (paths.empty() ? "" : ", ") + w + ": " + path;
    }
    return paths;
}

int resolutionFailure(const KitOptions& o, const std::string& text, const Resolution& r) {
    std::string line = withoutExceptionName(javaErrorLine(text));
    std::string modulePath = modulePathText(o);
    const char notFound[] = " not found";
    if (line.compare(0, 7, "Module ") == 0 && line.find(notFound) != std::string::npos) {
        std::string name = line.substr(7, line.find(notFound) - 7);
        const char by[] = ", required by ";
        size_t at = line.find(by);
        if (at != std::string::npos) {
            std::string requirer = line.substr(at + sizeof by - 1);
            auto where = r.locations.find(requirer);
            std::string path =
                where == r.locations.end() ? "" : " (" + pathOfLocation(where->second) + ")";
            return kitError("module %s, which %s%s requires, is not in --module-path %s nor in "
                            "the runtime",
                            name.c_str(), requirer.c_str(), path.c_str(), modulePath.c_str());
        }
        return kitError("module %s is not in --module-path %s", name.c_str(), modulePath.c_str());
    }
    if (line.find("does not have a ModuleMainClass attribute") != std::string::npos) {
        std::string name = o.module;
        auto where = r.locations.find(name);
        std::string path =
            where == r.locations.end() ? "" : " (" + pathOfLocation(where->second) + ")";
        return kitError("module %s%s names no main class in its descriptor: give it as --module "
                        "%s/<main class>",
                        name.c_str(), path.c_str(), name.c_str());
    }
    // "Modules c and a export package p to module b" and "Package p in both module a and
    // module c": two modules of one package, which no class loader can hold.
    std::vector<std::string> w = words(line);
    std::string first, second, package;
    if (w.size() >= 7 && w[0] == "Modules" && w[2] == "and" && w[4] == "export") {
        first = w[1], second = w[3], package = w[6];
    } else if (w.size() >= 9 && w[0] == "Package" && w[2] == "in" && w[3] == "both") {
        first = w[5], second = w[8], package = w[1];
    }
    auto pathOf = [&](const std::string& name) {
        auto where = r.locations.find(name);
        return where == r.locations.end() ? std::string("the runtime")
                                          : pathOfLocation(where->second);
    };
    if (!package.empty())
        return kitError("modules %s (%s) and %s (%s) both hold package %s: remove it from one of "
                        "them (java: %s)",
                        first.c_str(), pathOf(first).c_str(), second.c_str(),
                        pathOf(second).c_str(), package.c_str(), line.c_str());
    std::string paths = pathsOfNamedModules(line, r);
    return kitError("java cannot start the modules of --module-path %s: %s%s%s%s",
                    modulePath.c_str(), line.c_str(), paths.empty() ? "" : " (", paths.c_str(),
                    paths.empty() ? "" : ")");
}

// Every jar and exploded module directly in the module path's directories, and each jar named
// on it.
std::vector<std::string> modulePathEntries(const KitOptions& o) {
    std::vector<std::string> entries;
    for (const std::string& element :
         splitOn(modulePathText(o), std::string(1, platformListSeparator))) {
        std::error_code error;
        if (!fs::is_directory(element, error)) {
            entries.push_back(fs::absolute(element).lexically_normal().string());
            continue;
        }
        if (fs::exists(fs::path(element) / "module-info.class", error)) {
            entries.push_back(fs::absolute(element).lexically_normal().string());
            continue;
        }
        for (fs::directory_iterator it(element, error), end; !error && it != end;
             it.increment(error))
            if (it->path().extension() == ".jar" ||
                fs::exists(it->path() / "module-info.class", error))
                entries.push_back(fs::absolute(it->path()).lexically_normal().string());
    }
    return entries;
}
} // namespace

std::string modulePathText(const KitOptions& o) {
    std::string text;
    for (int i = 0; i < o.modulePathCount; i++)
        text += (text.empty() ? "" : std::string(1, platformListSeparator)) + o.modulePaths[i];
    return text;
}

int checkModuleOptions(const KitOptions& o) {
    if (o.module && o.modulePathCount == 0)
        return kitError("--module needs --module-path, the modular jars to take it from");
    if (o.module && (o.module[0] == '\0' || o.module[0] == '/'))
        return kitError("--module needs a module name: --module app or app/org.acme.Main");
    if (o.module && o.jar)
        return kitError("--module and --jar name the application twice: a modular application "
                        "has --module, and --jars gives the jars of its class path");
    if (o.module && o.mainClass)
        return kitError("--main-class is for --jar: give the module's main class as --module "
                        "%s/%s",
                        o.module, o.mainClass);
    if (o.appModules && strcmp(o.appModules, "linked") != 0 && strcmp(o.appModules, "mods") != 0)
        return kitError("--app-modules must be linked or mods, not \"%s\"", o.appModules);
    if (o.appModules && o.modulePathCount == 0)
        return kitError("--app-modules needs --module-path");
    if (o.appModules && strcmp(o.appModules, "linked") == 0 && !o.runtime)
        return kitError("--app-modules linked needs --runtime, the JDK whose jlink links them");
    for (const std::string& element :
         splitOn(modulePathText(o), std::string(1, platformListSeparator))) {
        std::error_code error;
        if (!fs::exists(element, error))
            return kitError("--module-path names %s, which is not there", element.c_str());
    }
    return 1;
}

int classPathModuleRoots(const KitOptions& o, const char* target,
                         const std::vector<std::string>& jars, std::vector<std::string>* roots) {
    roots->clear();
    if (o.addModules)
        for (const std::string& m : splitOn(o.addModules, ","))
            roots->push_back(m);
    if (jars.empty())
        return 1;
    std::string tool = o.runtime ? jdkTool(o.runtime, target, "jdeps") : "jdeps";
    std::vector<std::string> args = {tool, "--print-module-deps", "--ignore-missing-deps",
                                     "--module-path", modulePathText(o)};
    args.insert(args.end(), jars.begin(), jars.end());
    kitStepStart("asking jdeps which modules of --module-path %u jar(s) use",
                 (unsigned)jars.size());
    std::string text;
    int code = runTool(args, &text);
    kitStepEnd();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (code != 0)
        return kitError("jdeps cannot tell which modules of --module-path the jars use (exit "
                        "code %d): %s; name them with --add-modules a,b,...",
                        code, javaErrorLine(text).c_str());
    std::string last =
        text.substr(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
    for (const std::string& m : splitOn(last, ","))
        roots->push_back(m);
    return 1;
}

int resolveAppModules(const KitOptions& o, const char* target,
                      const std::vector<std::string>& roots, AppModules* out) {
    out->modules.clear();
    out->jdkModules.clear();
    out->leftOut.clear();
    std::vector<std::string> args = {javaTool(o, target), "--module-path", modulePathText(o),
                                     "--show-module-resolution"};
    std::string rootList;
    for (const std::string& root : roots)
        rootList += (rootList.empty() ? "" : ",") + root;
    if (!rootList.empty()) {
        args.push_back("--add-modules");
        args.push_back(rootList);
    }
    if (o.module) {
        // Loads the main class as the start does, without running it.
        args.push_back("--dry-run");
        args.push_back("--module");
        args.push_back(o.module);
    } else {
        args.push_back("--version");
    }
    kitStepStart("resolving the modules of --module-path with %s", args[0].c_str());
    std::string text;
    int code = runTool(args, &text);
    kitStepEnd();
    if (code == -1)
        return kitError("cannot run %s, which resolves the modules as the JVM will: give "
                        "--runtime a JDK for this system, or put its bin on PATH",
                        args[0].c_str());
    Resolution r;
    readResolution(text, &r);
    if (code != 0)
        return resolutionFailure(o, text, r);

    // What the roots require, transitively; services that the JVM binds are not followed, as
    // the launcher does not ask for them either.
    std::string main =
        o.module ? std::string(o.module).substr(0, std::string(o.module).find('/')) : std::string();
    std::vector<std::pair<std::string, std::string>> pending;
    if (!main.empty())
        pending.push_back({main, ""});
    for (const std::string& root : roots)
        pending.push_back({root, ""});
    std::set<std::string> seen;
    out->jdkModules.push_back("java.base");
    seen.insert("java.base");
    for (size_t i = 0; i < pending.size(); i++) {
        std::string name = pending[i].first;
        if (!seen.insert(name).second)
            continue;
        auto location = r.locations.find(name);
        std::string path = location == r.locations.end() ? "" : pathOfLocation(location->second);
        if (path.empty()) {
            out->jdkModules.push_back(name);
        } else {
            bool automatic = !fs::is_directory(path) && !isModularJar(path);
            out->modules.push_back({name, path, automatic, pending[i].second});
        }
        for (const std::string& required : r.requires[name])
            pending.push_back({required, name});
    }
    std::set<std::string> used;
    for (const AppModule& m : out->modules)
        used.insert(fs::path(m.path).lexically_normal().string());
    for (const std::string& entry : modulePathEntries(o))
        if (!used.count(entry))
            out->leftOut.push_back(entry);

    bool anyAutomatic = false;
    std::string automaticNames;
    for (const AppModule& m : out->modules)
        if (m.automatic) {
            anyAutomatic = true;
            automaticNames += (automaticNames.empty() ? "" : ", ") + m.name + " (" + m.path + ")";
        }
    if (o.appModules) {
        out->linked = strcmp(o.appModules, "linked") == 0;
        if (out->linked && anyAutomatic)
            return kitError("jlink cannot link automatic modules (jars without a module "
                            "descriptor): %s; give --app-modules mods, which keeps the modules "
                            "in lib/mods",
                            automaticNames.c_str());
    } else {
        out->linked = o.runtime && !anyAutomatic;
        if (o.runtime && anyAutomatic)
            kitNote("the application's modules go into lib/mods, not into the runtime: jlink "
                    "cannot link automatic modules (jars without a module descriptor): %s",
                    automaticNames.c_str());
    }
    return 1;
}

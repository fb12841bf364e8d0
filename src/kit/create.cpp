#include "kit/create.h"

#include "kit/app_modules.h"
#include "kit/brand.h"
#include "kit/java_options_file.h"
#include "kit/kit_checks.h"
#include "kit/kit_class_path.h"
#include "kit/kit_copy_files.h"
#include "kit/kit_files.h"
#include "kit/kit_jars_tree.h"
#include "kit/kit_javafx.h"
#include "kit/kit_links.h"
#include "kit/kit_main_class.h"
#include "kit/kit_modules.h"
#include "kit/kit_names.h"
#include "kit/kit_out.h"
#include "kit/kit_report.h"
#include "kit/kit_summary.h"
#include "kit/kit_text.h"
#include "kit/runtime_image.h"
#include "kit/sign.h"
#include "platform/platform.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// The kit of the running tool: the directory above its bin.
std::string ownKitDir() {
    char buffer[4096];
    unsigned n = platformGetModuleFileName(buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer)
        return ".";
    buffer[n] = '\0';
    return fs::path(buffer).parent_path().parent_path().string();
}

bool isEmptyDirectory(const std::string& path) {
    std::error_code error;
    return fs::is_empty(path, error) && !error;
}

int copyFile(const std::string& from, const fs::path& to) {
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error)
        return kitError("cannot copy %s to %s: %s", from.c_str(), to.string().c_str(),
                        error.message().c_str());
    return 1;
}

// The splash and, for a PNG, its @2x and @1.5x forms beside it, which the launcher picks on
// a scaled display: each file with the suffix its copy's name gets.
std::vector<std::pair<std::string, std::string>> splashForms(const char* splash) {
    bool png = isPngSplash(splash);
    std::vector<std::pair<std::string, std::string>> forms = {{splash, png ? ".png" : ".bmp"}};
    if (png) {
        std::string stem(splash, strlen(splash) - 4);
        for (const char* scale : {"@2x", "@1.5x"}) {
            std::string scaled = stem + scale + std::string(splash + strlen(splash) - 4);
            if (fs::is_regular_file(scaled))
                forms.push_back({scaled, std::string(scale) + ".png"});
        }
    }
    return forms;
}

int copySplash(const char* splash, const fs::path& base) {
    for (const auto& form : splashForms(splash))
        if (!copyFile(form.first, base.string() + form.second))
            return 0;
    return 1;
}

int copyTree(const std::string& from, const fs::path& to) {
    std::error_code error;
    fs::create_directories(to, error);
    fs::copy(from, to, fs::copy_options::recursive, error);
    if (error)
        return kitError("cannot copy %s into %s: %s", from.c_str(), to.string().c_str(),
                        error.message().c_str());
    return 1;
}

// Every input is checked before anything is written.
int checkInputs(const KitOptions& o, bool windows, const std::string& launcherSource,
                const std::string& helperSource) {
    if (!checkInstallationName(o.name, windows))
        return 0;
    if (!windows && (o.windowed || hasBrandOptions(o)))
        return kitError("--windowed, --icon and the version options are for a Windows target");
    if (!isFile(launcherSource))
        return kitError(o.windowed ? "the kit has no windowed launcher: %s is missing"
                                   : "the kit has no launcher: %s is missing",
                        launcherSource.c_str());
    if (!isFile(helperSource))
        return kitError("the kit has no helper jar: %s is missing", helperSource.c_str());
    if (!checkModuleOptions(o))
        return 0;
    if (o.jar && !checkApplicationJar(o.jar, o.mainClass != nullptr))
        return 0;
    for (const auto& form :
         o.splash ? splashForms(o.splash) : std::vector<std::pair<std::string, std::string>>{})
        if (!checkSplashFile(form.first.c_str(), windows))
            return 0;
    if (o.envFile && !checkEnvFile(o.envFile))
        return 0;
    if (o.javaOptions && !checkJavaOptions(o.javaOptions))
        return 0;
    if (o.jars && !isDirectory(o.jars))
        return kitError("--jars %s is not a directory", o.jars);
    if (o.libs && !isDirectory(o.libs))
        return kitError("--libs %s is not a directory", o.libs);
    if ((o.jars && !(o.followLinks ? checkFollowedLinks("--jars", o.jars)
                                   : checkLinksStayInside("--jars", o.jars))) ||
        (o.libs && !checkLinksStayInside("--libs", o.libs)))
        return 0;
    if ((o.modules || o.addModules) && !o.runtime)
        return kitError("%s needs --runtime, the JDK to take them from",
                        o.modules ? "--modules" : "--add-modules");
    if (o.mainClass && !checkMainClassName(o.mainClass))
        return 0;
    if (!checkFilesOptions(o))
        return 0;
    if (o.runtime && !checkRuntimeHome(o.runtime, windows ? "windows" : "linux"))
        return 0;
    if (windows && hasBrandOptions(o) && !checkBrandInputs(o))
        return 0;
    return 1;
}

// --files SRC[=DEST]: the source is what comes before the first '='.
std::string filesSource(const std::string& option) {
    return option.substr(0, option.find('='));
}

// Every file and directory the command reads, which --force must never replace.
std::vector<std::string> inputsOf(const KitOptions& o, const fs::path& kit) {
    std::vector<std::string> inputs = {kit.string()};
    for (const char* path :
         {o.jar, o.splash, o.envFile, o.jars, o.libs, o.runtime, o.icon, o.cert, o.key, o.pkcs12})
        if (path)
            inputs.push_back(path);
    for (int i = 0; i < o.fileCount; i++)
        inputs.push_back(filesSource(o.files[i]));
    for (int i = 0; i < o.modulePathCount; i++)
        for (const std::string& element :
             splitOn(o.modulePaths[i], std::string(1, platformListSeparator)))
            inputs.push_back(element);
    return inputs;
}

// The directories whose whole tree the command copies.
std::vector<std::string> copiedTreesOf(const KitOptions& o) {
    std::vector<std::string> trees;
    for (const char* path : {o.jars, o.libs, o.runtime})
        if (path)
            trees.push_back(path);
    for (int i = 0; i < o.fileCount; i++) {
        std::string source = filesSource(o.files[i]);
        if (isDirectory(source))
            trees.push_back(source);
    }
    return trees;
}

// What jdeps analyses: every jar on the class path that the launcher will give the JVM (the
// application jar first), and those that Class-Path entries bring in beside them, as one
// class path.
std::string analysedClassPath(const fs::path& root, const char* name, KitLayout* layout) {
    std::vector<std::string> jars = discoveredClassPathJars(root, name);
    std::string path;
    for (const std::string& jar : jars) {
        bool listed = false;
        for (const std::string& j : layout->analysedJars)
            listed = listed || fs::path(j) == fs::path(jar);
        if (!listed)
            layout->analysedJars.push_back(jar);
    }
    for (const std::string& jar : layout->analysedJars)
        path += (path.empty() ? "" : std::string(1, platformListSeparator)) + jar;
    return path;
}

// The jars of --jars as they lie in lib.
void addJarsOfDirectory(const char* jars, const fs::path& lib, KitLayout* layout) {
    std::error_code error;
    fs::path top = fs::absolute(jars).lexically_normal();
    for (fs::recursive_directory_iterator it(top, error), end; !error && it != end;
         it.increment(error))
        if (it->path().extension() == ".jar")
            layout->analysedJars.push_back((lib / it->path().lexically_relative(top)).string());
}

// A line at the end of the environment file ("set SINGLEINSTANCE true"), the file made when
// missing.
int appendEnvLine(const fs::path& envFile, const std::string& line) {
    std::error_code error;
    fs::create_directories(envFile.parent_path(), error);
    std::string text;
    std::ifstream in(envFile, std::ios::binary);
    if (in)
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ofstream out(envFile, std::ios::binary | std::ios::app);
    if (!text.empty() && text.back() != '\n')
        out << "\n";
    out << line << "\n";
    out.flush();
    if (!out)
        return kitError("cannot write %s", envFile.string().c_str());
    return 1;
}

// The application's modules: into lib/mods, under their own file names, unless jlink links
// them into the runtime.
int layOutAppModules(const AppModules& app, const fs::path& root, KitLayout* layout) {
    std::string leftOut;
    for (const std::string& path : app.leftOut)
        leftOut += (leftOut.empty() ? "" : ", ") + path;
    if (!leftOut.empty())
        kitNote("left out of --module-path, as java -p leaves them, since no module of the "
                "application requires them: %s",
                leftOut.c_str());
    for (const AppModule& m : app.modules) {
        layout->appModules.push_back({m.name, app.linked ? "linked" : "lib/mods"});
        if (app.linked)
            continue;
        std::string name = fs::path(m.path).filename().string();
        std::string why = m.requiredBy.empty() ? "--module-path" : "required by " + m.requiredBy;
        if (fs::exists(root / "lib" / "mods" / name))
            return kitError("two modules of --module-path have the file name %s; lib/mods holds "
                            "one: rename one of them (%s)",
                            name.c_str(), m.path.c_str());
        if (!(isDirectory(m.path) ? copyTree(m.path, root / "lib" / "mods" / name)
                                  : copyFile(m.path, root / "lib" / "mods" / name)))
            return 0;
        layout->copies.push_back({"lib/mods/" + name, m.path, why});
    }
    return 1;
}

int layOut(const KitOptions& o, bool windows, const std::string& launcherSource,
           const std::string& helperSource, const fs::path& root, KitLayout* layout) {
    std::string exeName = std::string(o.name) + (windows ? ".exe" : "");
    fs::path exe = root / "bin" / exeName;
    fs::path lib = root / "lib";
    kitStepStart("laying out the installation");
    if (!copyFile(launcherSource, exe))
        return 0;
    layout->copies.push_back({"bin/" + exeName, "", "the launcher"});
    if (o.jars && !(o.followLinks ? copyFollowingLinks(o.jars, lib) : copyTree(o.jars, lib)))
        return 0;
    if (o.jars)
        layout->copies.push_back({"lib/", o.jars, "--jars"});
    if (o.jars && !moveNonJarsToShare(o.jars, lib, root, layout))
        return 0;
    fs::path appJar = lib / (std::string(o.name) + ".jar");
    if (o.mainClass) {
        if (!layOutMainClassJar(o, lib, &appJar, layout))
            return 0;
    } else if (o.jar) {
        if (!copyFile(o.jar, appJar))
            return 0;
        layout->copies.push_back({"lib/" + std::string(o.name) + ".jar", o.jar, "--jar"});
    }
    if (o.jar)
        layout->analysedJars.insert(layout->analysedJars.begin(), appJar.string());
    if (o.jars)
        addJarsOfDirectory(o.jars, lib, layout);
    if (!copyFile(helperSource, lib / "jarhelper.jar"))
        return 0;
    if (o.splash && !copySplash(o.splash, lib / o.name))
        return 0;
    fs::path envFile = root / "config" / (std::string(o.name) + ".env");
    if (o.javaOptions ? !writeEnvFile(o.envFile, o.javaOptions, envFile.string())
                      : o.envFile && !copyFile(o.envFile, envFile))
        return 0;
    if (o.singleInstance && !appendEnvLine(envFile, "set SINGLEINSTANCE true"))
        return 0;
    if (o.module && !appendEnvLine(envFile, "set MAIN_MODULE " + std::string(o.module)))
        return 0;
    if (o.libs && !copyTree(o.libs, lib / "libs_amd64"))
        return 0;
    if (o.libs)
        layout->copies.push_back({"lib/libs_amd64/", o.libs, "--libs"});
    if (!copyFilesOptions(o, root, layout) || !copyClassPathJars(o, root, layout))
        return 0;
    // The launcher in the new tree is our own copy: a signature it came with is dropped by
    // branding and replaced by signing.
    KitOptions ownCopy = o;
    ownCopy.force = 1;
    if (windows && hasBrandOptions(o) && !brandExecutable(exe.string().c_str(), ownCopy))
        return 0;
    kitStepEnd();
    findArchiveBlockers(o, root, layout);
    const char* target = windows ? "windows" : "linux";
    std::string classPath = analysedClassPath(root, o.name, layout);
    AppModules app{};
    if (o.modulePathCount > 0) {
        std::vector<std::string> roots;
        if (!o.module && !classPathModuleRoots(o, target, layout->analysedJars, &roots))
            return 0;
        if (!resolveAppModules(o, target, roots, &app) || !layOutAppModules(app, root, layout) ||
            !layOutJavaFxNatives(o, app, windows, root, layout))
            return 0;
    }
    if (o.runtime) {
        if (!chooseModules(o, target, classPath, o.modulePathCount > 0 ? &app : nullptr, layout))
            return 0;
        kitStepStart("building the runtime with jlink (%u modules)",
                     (unsigned)layout->modules.size());
        if (!buildRuntimeImage(o.runtime, target, moduleListText(*layout),
                               app.linked ? modulePathText(o) : std::string(),
                               (lib / "java").string()))
            return 0;
        kitStepEnd();
    }
    // Last, so that nothing changes the executable after it is signed.
    if (hasSignOptions(o)) {
        kitStepStart("signing bin/%s", exe.filename().string().c_str());
        if (!signFiles({exe.string()}, ownCopy))
            return 0;
        kitStepEnd();
    }
    return 1;
}
} // namespace

int createInstallation(const KitOptions& o) {
    if (!o.name || !(o.jar || o.module) || !o.out)
        return kitError("create needs --name, --jar (or --module) and --out");
    fs::path out = fs::absolute(fs::path(o.out)).lexically_normal();
    if (!out.has_filename())
        out = out.parent_path();
    std::error_code error;
    fs::path old = out.parent_path() / ("." + out.filename().string() + ".kit-old");
    // A create that was cut off between moving the old tree aside and putting the new one in
    // place left the only copy of the installation here: it goes back before anything else.
    if (!fs::exists(fs::symlink_status(out, error)) && fs::is_directory(old, error)) {
        fs::rename(old, out, error);
        if (error)
            return kitError("%s holds the only copy of --out %s, left by a create that was cut "
                            "off, and cannot be put back: %s",
                            old.string().c_str(), o.out, error.message().c_str());
        kitNote("put back %s from %s, left by a create that was cut off", out.string().c_str(),
                old.string().c_str());
    }
    const char* target = o.target ? o.target : platformTargetName;
    if (strcmp(target, "windows") != 0 && strcmp(target, "linux") != 0)
        return kitError("--target must be windows or linux, not \"%s\"", target);
    bool windows = strcmp(target, "windows") == 0;
    fs::path kit = o.from ? fs::path(o.from) : fs::path(ownKitDir());
    std::string launcherSource =
        (kit / "bin" / (windows ? (o.windowed ? "launcherw.exe" : "launcher.exe") : "launcher"))
            .string();
    std::string helperSource = (kit / "lib" / "jarhelper.jar").string();
    if (!checkInputs(o, windows, launcherSource, helperSource))
        return 0;
    if (hasSignOptions(o) && !windows)
        return kitError("signing is for Windows executables: give --target windows");
    if (hasSignOptions(o) && !checkSignInputs(o))
        return 0;

    bool outExists = fs::exists(out, error);
    if (outExists && !fs::is_directory(out, error))
        return kitError("--out %s exists and is not a directory", o.out);
    bool empty = outExists && isEmptyDirectory(out.string());
    if (outExists && !empty && !o.force)
        return kitError("--out %s is not empty (--force replaces it)", o.out);
    if (outExists && !checkReplaceable(out.string(), o.out, inputsOf(o, kit), empty))
        return 0;
    if (!checkOutsideCopiedTrees(out.string(), o.out, copiedTreesOf(o)))
        return 0;

    fs::path parent = out.parent_path();
    // A create that fails leaves no directory behind that it made, its parents included.
    fs::path firstMade;
    for (fs::path p = parent; !p.empty() && !fs::exists(p, error) && !error; p = p.parent_path()) {
        firstMade = p;
        if (p == p.parent_path())
            break;
    }
    fs::create_directories(parent, error);
    fs::path partial = parent / ("." + out.filename().string() + ".kit-partial");
    fs::remove_all(partial, error);
    fs::remove_all(old, error);
    auto abandon = [&]() {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        if (!firstMade.empty())
            fs::remove_all(firstMade, ignored);
    };
    if (!fs::create_directory(partial, error)) {
        abandon();
        return kitError("cannot create %s: %s", partial.string().c_str(), error.message().c_str());
    }
    KitLayout layout;
    if (!writeTreeMarker(partial.string()) ||
        !layOut(o, windows, launcherSource, helperSource, partial, &layout)) {
        abandon();
        return 0;
    }
    // The old tree goes aside first: a directory cannot be renamed over another on Windows.
    if (outExists) {
        fs::rename(out, old, error);
        if (error) {
            abandon();
            return kitError("cannot move the old %s aside", o.out);
        }
    }
    fs::rename(partial, out, error);
    if (error) {
        std::error_code ignored;
        if (outExists)
            fs::rename(old, out, ignored);
        abandon();
        return kitError("cannot rename %s to %s: %s", partial.string().c_str(), o.out,
                        error.message().c_str());
    }
    if (outExists)
        fs::remove_all(old, error);
    kitNote("created %s (bin/%s%s)", out.string().c_str(), o.name, windows ? ".exe" : "");
    printSummary(o, out, layout);
    return 1;
}

#include "kit/create.h"

#include "kit/brand.h"
#include "kit/kit_checks.h"
#include "kit/kit_files.h"
#include "kit/kit_links.h"
#include "kit/kit_names.h"
#include "kit/kit_out.h"
#include "kit/kit_report.h"
#include "kit/runtime_image.h"
#include "platform/platform.h"

#include <cstring>
#include <filesystem>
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
    if (!checkApplicationJar(o.jar))
        return 0;
    if (o.splash && !checkSplashFile(o.splash, windows))
        return 0;
    if (o.envFile && !checkEnvFile(o.envFile))
        return 0;
    if (o.jars && !isDirectory(o.jars))
        return kitError("--jars %s is not a directory", o.jars);
    if (o.libs && !isDirectory(o.libs))
        return kitError("--libs %s is not a directory", o.libs);
    if ((o.jars && !checkLinksStayInside("--jars", o.jars)) ||
        (o.libs && !checkLinksStayInside("--libs", o.libs)))
        return 0;
    if (o.modules && !o.runtime)
        return kitError("--modules needs --runtime, the JDK to take them from");
    if (o.runtime && !checkRuntimeHome(o.runtime, windows ? "windows" : "linux"))
        return 0;
    if (windows && hasBrandOptions(o) && !checkBrandInputs(o))
        return 0;
    return 1;
}

// Every file and directory the command reads, which --force must never replace.
std::vector<std::string> inputsOf(const KitOptions& o, const fs::path& kit) {
    std::vector<std::string> inputs = {kit.string()};
    for (const char* path : {o.jar, o.splash, o.envFile, o.jars, o.libs, o.runtime, o.icon})
        if (path)
            inputs.push_back(path);
    return inputs;
}

// The jars jdeps looks at, one a line.
std::string jarList(const KitOptions& o, const fs::path& lib) {
    std::string list = (lib / (std::string(o.name) + ".jar")).string();
    if (o.jars) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(lib, error), end; !error && it != end;
             it.increment(error))
            if (it->path().extension() == ".jar" &&
                it->path().filename() != std::string(o.name) + ".jar" &&
                it->path().filename() != "jarhelper.jar")
                list += "\n" + it->path().string();
    }
    return list;
}

int layOut(const KitOptions& o, bool windows, const std::string& launcherSource,
           const std::string& helperSource, const fs::path& root) {
    std::string exeName = std::string(o.name) + (windows ? ".exe" : "");
    fs::path exe = root / "bin" / exeName;
    fs::path lib = root / "lib";
    if (!copyFile(launcherSource, exe))
        return 0;
    if (o.jars && !copyTree(o.jars, lib))
        return 0;
    if (!copyFile(o.jar, lib / (std::string(o.name) + ".jar")) ||
        !copyFile(helperSource, lib / "jarhelper.jar"))
        return 0;
    if (o.splash && !copyFile(o.splash, lib / (std::string(o.name) + ".bmp")))
        return 0;
    if (o.envFile && !copyFile(o.envFile, root / "config" / (std::string(o.name) + ".env")))
        return 0;
    if (o.libs && !copyTree(o.libs, lib / "libs_amd64"))
        return 0;
    if (windows && hasBrandOptions(o) && !brandExecutable(exe.string().c_str(), o))
        return 0;
    if (o.runtime &&
        !buildRuntimeImage(o.runtime, windows ? "windows" : "linux", o.modules ? o.modules : "auto",
                           jarList(o, lib), (lib / "java").string()))
        return 0;
    return 1;
}
} // namespace

int createInstallation(const KitOptions& o) {
    if (!o.name || !o.jar || !o.out)
        return kitError("create needs --name, --jar and --out");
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

    fs::path out = fs::absolute(fs::path(o.out)).lexically_normal();
    if (!out.has_filename())
        out = out.parent_path();
    std::error_code error;
    bool outExists = fs::exists(out, error);
    if (outExists && !fs::is_directory(out, error))
        return kitError("--out %s exists and is not a directory", o.out);
    bool empty = outExists && isEmptyDirectory(out.string());
    if (outExists && !empty && !o.force)
        return kitError("--out %s is not empty (--force replaces it)", o.out);
    if (outExists && !checkReplaceable(out.string(), o.out, inputsOf(o, kit), empty))
        return 0;

    fs::path parent = out.parent_path();
    fs::create_directories(parent, error);
    fs::path partial = parent / ("." + out.filename().string() + ".kit-partial");
    fs::path old = parent / ("." + out.filename().string() + ".kit-old");
    fs::remove_all(partial, error);
    fs::remove_all(old, error);
    if (!fs::create_directory(partial, error))
        return kitError("cannot create %s: %s", partial.string().c_str(), error.message().c_str());
    if (!writeTreeMarker(partial.string()) ||
        !layOut(o, windows, launcherSource, helperSource, partial)) {
        fs::remove_all(partial, error);
        return 0;
    }
    // The old tree goes aside first: a directory cannot be renamed over another on Windows.
    if (outExists) {
        fs::rename(out, old, error);
        if (error) {
            fs::remove_all(partial, error);
            return kitError("cannot move the old %s aside", o.out);
        }
    }
    fs::rename(partial, out, error);
    if (error) {
        std::error_code ignored;
        if (outExists)
            fs::rename(old, out, ignored);
        fs::remove_all(partial, ignored);
        return kitError("cannot rename %s to %s: %s", partial.string().c_str(), o.out,
                        error.message().c_str());
    }
    if (outExists)
        fs::remove_all(old, error);
    kitNote("created %s (bin/%s%s)", out.string().c_str(), o.name, windows ? ".exe" : "");
    return 1;
}

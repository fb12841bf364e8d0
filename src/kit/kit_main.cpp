// launcher-kit: lays out an installation behind the launcher ("create"), brands a Windows
// launcher with an icon, version information and a manifest ("brand") and signs Windows
// executables ("sign"), and makes installers of installations ("package").
#include "kit/brand.h"
#include "kit/create.h"
#include "kit/kit_options.h"
#include "kit/kit_report.h"
#include "kit/package.h"
#include "kit/sign.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
const char usage[] =
    "usage:\n"
    "  launcher-kit create --name Acme --jar acme.jar --out dist/Acme\n"
    "  launcher-kit create --name Acme --module app[/org.acme.Main] --module-path dir\n"
    "      --out dist/Acme\n"
    "      [--module-path dir]... [--app-modules linked|mods]\n"
    "      [--splash x.png|x.bmp] [--env-file f] [--jars dir] [--libs dir]\n"
    "      [--files src[=dest]]... [--main-class name]\n"
    "      [--runtime <jdk home> [--modules list|auto] [--add-modules list]]\n"
    "      [--target windows|linux] [--from <kit dir>] [--icon x.ico] [--version 1.2.3]\n"
    "      [--company text] [--product text] [--description text] [--copyright text]\n"
    "      [--windowed] [--force] [--quiet] [--single-instance] [--follow-links]\n"
    "      [signing options]\n"
    "      [--java-options \"<JVM options>\"]\n"
    "  launcher-kit brand --exe bin/Acme.exe [--icon x.ico] [--version 1.2.3]\n"
    "      [--company text] [--product text] [--description text] [--copyright text]\n"
    "      [--force]\n"
    "  launcher-kit sign [signing options] [--force] <installation dir | exe | dll>\n"
    "  launcher-kit package <installation dir> --type msi|deb --out FILE\n"
    "      [--version 1.2.3] [--company text] [--product text] [--description text]\n"
    "      [--icon x.ico] [--file-type EXT[:Description]]... [--url-scheme NAME]...\n"
    "      [--all-users] [--desktop-shortcut] [--upgrade-code GUID] [--force]\n"
    "      [--maintainer \"Name <address>\"] (deb)\n"
    "      [signing options]\n"
    "signing options:\n"
    "      --cert cert.pem --key key.pem | --pkcs12 file.p12\n"
    "      [--password-env VARIABLE] [--timestamp URL]\n";

struct ValueOption {
    const char* name;
    const char* KitOptions::*field;
    bool forCreate;
};

const ValueOption valueOptions[] = {
    {"--name", &KitOptions::name, true},
    {"--jar", &KitOptions::jar, true},
    {"--out", &KitOptions::out, true},
    {"--splash", &KitOptions::splash, true},
    {"--env-file", &KitOptions::envFile, true},
    {"--jars", &KitOptions::jars, true},
    {"--libs", &KitOptions::libs, true},
    {"--runtime", &KitOptions::runtime, true},
    {"--modules", &KitOptions::modules, true},
    {"--add-modules", &KitOptions::addModules, true},
    {"--main-class", &KitOptions::mainClass, true},
    {"--module", &KitOptions::module, true},
    {"--app-modules", &KitOptions::appModules, true},
    {"--target", &KitOptions::target, true},
    {"--from", &KitOptions::from, true},
    {"--exe", &KitOptions::exe, false},
    {"--icon", &KitOptions::icon, true},
    {"--version", &KitOptions::version, true},
    {"--company", &KitOptions::company, true},
    {"--product", &KitOptions::product, true},
    {"--description", &KitOptions::description, true},
    {"--copyright", &KitOptions::copyright, true},
    {"--cert", &KitOptions::cert, true},
    {"--key", &KitOptions::key, true},
    {"--pkcs12", &KitOptions::pkcs12, true},
    {"--password-env", &KitOptions::passwordEnv, true},
    {"--timestamp", &KitOptions::timestamp, true},
    {"--java-options", &KitOptions::javaOptions, true},
    {"--type", &KitOptions::type, false},
    {"--upgrade-code", &KitOptions::upgradeCode, false},
    {"--maintainer", &KitOptions::maintainer, false},
};
const char* const brandOptions[] = {"--exe",     "--icon",        "--version",  "--company",
                                    "--product", "--description", "--copyright"};
const char* const signOptions[] = {"--cert", "--key", "--pkcs12", "--password-env", "--timestamp"};
const char* const packageOptions[] = {"--type",    "--out",     "--upgrade-code",
                                      "--version", "--company", "--description",
                                      "--product", "--icon",    "--maintainer"};

bool allowedFor(const char* option, const char* command) {
    if (strcmp(command, "create") == 0) {
        for (const ValueOption& v : valueOptions)
            if (strcmp(v.name, option) == 0)
                return v.forCreate;
        return true;
    }
    if (strcmp(command, "package") == 0) {
        for (const char* p : packageOptions)
            if (strcmp(p, option) == 0)
                return true;
    }
    if (strcmp(command, "brand") == 0) {
        for (const char* b : brandOptions)
            if (strcmp(b, option) == 0)
                return true;
        return false;
    }
    for (const char* s : signOptions)
        if (strcmp(s, option) == 0)
            return true;
    return false;
}

// 1 when the options are sound, 0 when not (reported), helpRequested for --help or -h.
const int helpRequested = 2;

int parseOptions(int argc, char** argv, KitOptions* o) {
    memset(o, 0, sizeof *o);
    // Lives as long as the options that point into it.
    static std::vector<const char*> files, fileTypes, urlSchemes, modulePaths;
    files.clear();
    modulePaths.clear();
    fileTypes.clear();
    urlSchemes.clear();
    bool create = strcmp(argv[1], "create") == 0;
    bool sign = strcmp(argv[1], "sign") == 0;
    bool package = strcmp(argv[1], "package") == 0;
    for (int i = 2; i < argc; i++) {
        const char* arg = argv[i];
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
            return helpRequested;
        if (create && strcmp(arg, "--windowed") == 0) {
            o->windowed = 1;
            continue;
        }
        if (strcmp(arg, "--force") == 0) {
            o->force = 1;
            continue;
        }
        if (sign && arg[0] != '-') {
            if (o->signPath)
                return kitError("sign takes one path, not \"%s\" and \"%s\"", o->signPath, arg);
            o->signPath = arg;
            continue;
        }
        if (package && arg[0] != '-') {
            if (o->installation)
                return kitError("package takes one installation, not \"%s\" and \"%s\"",
                                o->installation, arg);
            o->installation = arg;
            continue;
        }
        if (package &&
            (strcmp(arg, "--all-users") == 0 || strcmp(arg, "--desktop-shortcut") == 0)) {
            (arg[2] == 'a' ? o->allUsers : o->desktopShortcut) = 1;
            continue;
        }
        if (package && (strcmp(arg, "--file-type") == 0 || strcmp(arg, "--url-scheme") == 0)) {
            if (i + 1 >= argc)
                return kitError("%s needs a value", arg);
            std::vector<const char*>& list = arg[2] == 'f' ? fileTypes : urlSchemes;
            list.push_back(argv[++i]);
            o->fileTypes = fileTypes.data();
            o->fileTypeCount = (int)fileTypes.size();
            o->urlSchemes = urlSchemes.data();
            o->urlSchemeCount = (int)urlSchemes.size();
            continue;
        }
        if (create && strcmp(arg, "--quiet") == 0) {
            o->quiet = 1;
            continue;
        }
        if (create && (strcmp(arg, "--files") == 0 || strncmp(arg, "--files=", 8) == 0)) {
            if (arg[7] == '\0' && i + 1 >= argc)
                return kitError("--files needs a value");
            files.push_back(arg[7] == '=' ? arg + 8 : argv[++i]);
            o->files = files.data();
            o->fileCount = (int)files.size();
            continue;
        }
        if (create &&
            (strcmp(arg, "--module-path") == 0 || strncmp(arg, "--module-path=", 14) == 0)) {
            if (arg[13] == '\0' && i + 1 >= argc)
                return kitError("--module-path needs a value");
            modulePaths.push_back(arg[13] == '=' ? arg + 14 : argv[++i]);
            o->modulePaths = modulePaths.data();
            o->modulePathCount = (int)modulePaths.size();
            continue;
        }
        if (create && strcmp(arg, "--single-instance") == 0) {
            o->singleInstance = 1;
            continue;
        }
        if (create && strcmp(arg, "--follow-links") == 0) {
            o->followLinks = 1;
            continue;
        }
        const ValueOption* match = nullptr;
        const char* value = nullptr;
        for (const ValueOption& v : valueOptions) {
            size_t n = strlen(v.name);
            if (strncmp(arg, v.name, n) == 0 && (arg[n] == '\0' || arg[n] == '=')) {
                match = &v;
                value = arg[n] == '=' ? arg + n + 1 : nullptr;
            }
        }
        if (!match || !allowedFor(match->name, argv[1]))
            return kitError("unknown option for %s: %s\n%s", argv[1], arg, usage);
        if (!value) {
            if (i + 1 >= argc)
                return kitError("%s needs a value", arg);
            value = argv[++i];
        }
        o->*(match->field) = value;
    }
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        fputs(usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    bool create = strcmp(argv[1], "create") == 0;
    bool sign = strcmp(argv[1], "sign") == 0;
    bool package = strcmp(argv[1], "package") == 0;
    if (!create && !sign && !package && strcmp(argv[1], "brand") != 0) {
        kitError("unknown command \"%s\"\n%s", argv[1], usage);
        return 2;
    }
    KitOptions options;
    int parsed = parseOptions(argc, argv, &options);
    if (parsed == helpRequested) {
        fputs(usage, stdout);
        return 0;
    }
    if (!parsed)
        return 2;
    if (create) {
        kitSetQuiet(options.quiet);
        return createInstallation(options) ? 0 : 1;
    }
    if (package)
        return packageInstallation(options) ? 0 : 1;
    if (sign) {
        if (!options.signPath)
            return kitError("sign needs the path of an installation, an exe or a dll"), 2;
        std::vector<std::string> files;
        return filesToSign(options.signPath, &files) && signFiles(files, options) ? 0 : 1;
    }
    if (!options.exe)
        return kitError("brand needs --exe"), 2;
    if (!brandExecutable(options.exe, options))
        return 1;
    kitNote("branded %s", options.exe);
    return 0;
}

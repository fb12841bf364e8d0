// launcher-kit: lays out an installation behind the launcher ("create") and brands a Windows
// launcher with an icon, version information and a manifest ("brand").
#include "kit/brand.h"
#include "kit/create.h"
#include "kit/kit_options.h"
#include "kit/kit_report.h"

#include <cstdio>
#include <cstring>

namespace {
const char usage[] =
    "usage:\n"
    "  launcher-kit create --name Acme --jar acme.jar --out dist/Acme\n"
    "      [--splash x.bmp] [--env-file f] [--jars dir] [--libs dir]\n"
    "      [--runtime <jdk home> [--modules list|auto]] [--target windows|linux]\n"
    "      [--from <kit dir>] [--icon x.ico] [--version 1.2.3] [--company text]\n"
    "      [--product text] [--description text] [--copyright text] [--windowed] [--force]\n"
    "      [--java-options \"<JVM options>\"]\n"
    "  launcher-kit brand --exe bin/Acme.exe [--icon x.ico] [--version 1.2.3]\n"
    "      [--company text] [--product text] [--description text] [--copyright text]\n";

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
    {"--target", &KitOptions::target, true},
    {"--from", &KitOptions::from, true},
    {"--exe", &KitOptions::exe, false},
    {"--icon", &KitOptions::icon, true},
    {"--version", &KitOptions::version, true},
    {"--company", &KitOptions::company, true},
    {"--product", &KitOptions::product, true},
    {"--description", &KitOptions::description, true},
    {"--copyright", &KitOptions::copyright, true},
    {"--java-options", &KitOptions::javaOptions, true},
};
const char* const brandOptions[] = {"--exe",     "--icon",        "--version",  "--company",
                                    "--product", "--description", "--copyright"};

bool allowedFor(const char* option, bool create) {
    if (create) {
        for (const ValueOption& v : valueOptions)
            if (strcmp(v.name, option) == 0)
                return v.forCreate;
        return true;
    }
    for (const char* b : brandOptions)
        if (strcmp(b, option) == 0)
            return true;
    return false;
}

int parseOptions(int argc, char** argv, bool create, KitOptions* o) {
    memset(o, 0, sizeof *o);
    for (int i = 2; i < argc; i++) {
        const char* arg = argv[i];
        if (create && strcmp(arg, "--windowed") == 0) {
            o->windowed = 1;
            continue;
        }
        if (create && strcmp(arg, "--force") == 0) {
            o->force = 1;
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
        if (!match || !allowedFor(match->name, create))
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
    if (!create && strcmp(argv[1], "brand") != 0) {
        kitError("unknown command \"%s\"\n%s", argv[1], usage);
        return 2;
    }
    KitOptions options;
    if (!parseOptions(argc, argv, create, &options))
        return 2;
    if (create)
        return createInstallation(options) ? 0 : 1;
    if (!options.exe)
        return kitError("brand needs --exe"), 2;
    if (!brandExecutable(options.exe, options))
        return 1;
    kitNote("branded %s", options.exe);
    return 0;
}

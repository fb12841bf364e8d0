// The kit tool's command line: one record for every command; absent options are null.
#pragma once

struct KitOptions {
    const char* name;
    const char* jar;
    const char* out;
    const char* splash;
    const char* envFile;
    const char* jars;
    const char* libs;
    const char* runtime;
    const char* modules;
    const char* target;
    const char* from;
    const char* exe;
    const char* icon;
    const char* version;
    const char* company;
    const char* product;
    const char* description;
    const char* copyright;
    const char* cert;
    const char* key;
    const char* pkcs12;
    const char* passwordEnv;
    const char* timestamp;
    // sign: the executable or installation directory.
    const char* signPath;
    const char* addModules;
    const char* mainClass;
    // Each "SRC[=DEST]" of --files, in the order given (as many as the command line holds).
    const char* const* files;
    int fileCount;
    const char* javaOptions;
    int windowed;
    int force;
    int quiet;
    int singleInstance;
    // package: the installation, the format and what the package registers.
    const char* installation;
    const char* type;
    const char* upgradeCode;
    const char* maintainer;       // deb: "Name <address>"
    const char* const* fileTypes; // each "EXT[:Description]" of --file-type
    int fileTypeCount;
    const char* const* urlSchemes;
    int urlSchemeCount;
    int allUsers;
    int desktopShortcut;
    // --follow-links: links that leave a --files or --jars tree are copied as what they name.
    int followLinks;
    // create --module app[/org.acme.Main]: a modular application, from --module-path.
    const char* module;
    // Each --module-path value, a directory of modular jars or a path list as java's -p takes.
    const char* const* modulePaths;
    int modulePathCount;
    // --app-modules linked|mods: the application's modules in the runtime or in lib/mods.
    const char* appModules;
};

// Whether any option that brands a Windows executable is given.
inline bool hasBrandOptions(const KitOptions& o) {
    return o.icon || o.version || o.company || o.product || o.description || o.copyright;
}

// The kit tool's command line: one record for both commands; absent options are null.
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
    const char* javaOptions;
    int windowed;
    int force;
};

// Whether any option that brands a Windows executable is given.
inline bool hasBrandOptions(const KitOptions& o) {
    return o.icon || o.version || o.company || o.product || o.description || o.copyright;
}

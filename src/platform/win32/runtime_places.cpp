// Where Java runtimes register themselves on Windows: vendor keys of the registry and vendor
// directories under Program Files.
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

const char* const platformMachineName = "x86_64";

namespace {
const char* const vendorDirs[] = {
    "Java",      "Eclipse Adoptium", "Eclipse Foundation", "AdoptOpenJDK", "Zulu",
    "Microsoft", "Amazon Corretto",  "BellSoft",           "Semeru",       "IBM\\Semeru",
};

struct RegistryWalk {
    const char* const* names;
    int nameCount;
    void (*visit)(const char* value, void* context);
    void* context;
};

void visitValues(HKEY key, const RegistryWalk* walk) {
    for (int i = 0; i < walk->nameCount; i++) {
        char value[1024];
        DWORD type = 0;
        DWORD size = sizeof value - 1;
        if (RegQueryValueExA(key, walk->names[i], nullptr, &type, (BYTE*)value, &size) !=
                ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        value[size < sizeof value ? size : sizeof value - 1] = '\0';
        if (type == REG_EXPAND_SZ) {
            char expanded[1024];
            DWORD got = ExpandEnvironmentStringsA(value, expanded, sizeof expanded);
            if (got == 0 || got > sizeof expanded)
                continue;
            walk->visit(expanded, walk->context);
        } else {
            walk->visit(value, walk->context);
        }
    }
}

void walkKey(HKEY parent, const char* path, int depth, const RegistryWalk* walk) {
    HKEY key;
    if (RegOpenKeyExA(parent, path, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return;
    visitValues(key, walk);
    for (DWORD index = 0; depth > 0; index++) {
        char name[256];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        walkKey(key, name, depth - 1, walk);
    }
    RegCloseKey(key);
}
} // namespace

char* platformRuntimeParentDirs() {
    char base[MAX_PATH];
    DWORD got = GetEnvironmentVariableA("ProgramFiles", base, sizeof base);
    if (got == 0 || got >= sizeof base)
        return _strdup("");
    std::string dirs;
    for (const char* vendor : vendorDirs) {
        if (!dirs.empty())
            dirs += ';';
        dirs += std::string(base) + '\\' + vendor;
    }
    return _strdup(dirs.c_str());
}

void platformVisitRegistryStrings(const char* key, int depth, const char* const* names,
                                  int nameCount, void (*visit)(const char* value, void* context),
                                  void* context) {
    if (!key || !names || !visit)
        return;
    RegistryWalk walk{names, nameCount, visit, context};
    walkKey(HKEY_LOCAL_MACHINE, key, depth, &walk);
    walkKey(HKEY_CURRENT_USER, key, depth, &walk);
}

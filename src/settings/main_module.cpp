#include "settings/main_module.h"

#include "platform/platform.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/log.h"
#include "support/strings.h"

#include <cstring>

const char mainModuleVariable[] = "MAIN_MODULE";

namespace {
char* mainModule = nullptr;
char* modulesDir = nullptr;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}
} // namespace

void holdMainModule(const char* value) {
    strFree(&mainModule);
    if (!value)
        return;
    size_t length = strlen(value);
    while (length > 0 && (unsigned char)value[length - 1] <= ' ')
        length--;
    if (length == 0)
        return;
    strSet(&mainModule, value);
    if (mainModule)
        mainModule[length] = '\0';
    if (isLogEnabled("createJvm"))
        logString("MAIN_MODULE from the environment file", mainModule);
}

const char* getMainModule() {
    return mainModule;
}

char* getMainModuleName() {
    if (!mainModule)
        return nullptr;
    char* name = nullptr;
    strSet(&name, mainModule);
    if (char* slash = name ? strchr(name, '/') : nullptr)
        *slash = '\0';
    return name;
}

const char* getModulesDir() {
    strFree(&modulesDir);
    const char* baseDir = getProgBaseDir();
    if (!baseDir)
        return nullptr;
    // The installation's directory is the parent of bin: absolute, without "bin/..", as the
    // JVM shows it back (jdk.module.path).
    char* dir = nullptr;
    strSet(&dir, baseDir);
    size_t length = dir ? strlen(dir) : 0;
    while (length > 0 && isSeparator(dir[length - 1]))
        length--;
    while (length > 0 && !isSeparator(dir[length - 1]))
        length--;
    if (length == 0) {
        strFree(&dir);
        return nullptr;
    }
    dir[length] = '\0';
    const char tail[] = {'l', 'i', 'b', platformDirSeparator, 'm', 'o', 'd', 's', '\0'};
    strAppend(&dir, tail);
    int isDirectory = 0;
    if (!dir || !platformGetFileInfo(dir, nullptr, nullptr, &isDirectory) || !isDirectory) {
        strFree(&dir);
        return nullptr;
    }
    modulesDir = dir;
    return modulesDir;
}

#include "settings/prog_names.h"

#include "platform/platform.h"
#include "settings/options.h"
#include "support/log.h"
#include "support/strings.h"

#include <atomic>
#include <cstring>

char* progBaseName = nullptr;
char* progBaseDir = nullptr;
char* progEndName = nullptr;

namespace {
char* envFileName = nullptr;
char* jarFileName = nullptr;
char* splashFileName = nullptr;
char* logFileName = nullptr;

const char topic[] = "getProgBaseName";

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// progBaseDir + ".." + sep + folder + sep + progEndName + extension
char* buildInstallFileName(char** target, const char* folder, const char* extension) {
    getProgBaseDir();
    const char sep[2] = {platformDirSeparator, '\0'};
    strFree(target);
    strSet(target, progBaseDir);
    strAppend(target, "..");
    strAppend(target, sep);
    strAppend(target, folder);
    strAppend(target, sep);
    strAppend(target, progEndName);
    strAppend(target, extension);
    return *target;
}
} // namespace

char* getProgBaseName() {
    char* entry = nullptr;
    if (!progBaseName) {
        getModuleFileName(&progBaseName);
        if (progBaseName && isLogEnabled(topic)) {
            strAppend(&entry, "Program: ");
            strAppend(&entry, progBaseName);
            strAppend(&entry, "\n");
        }
    }
    if (!progBaseName)
        return nullptr;
    for (size_t i = strlen(progBaseName); i > 0 && !isSeparator(progBaseName[i - 1]); i--)
        if (progBaseName[i - 1] == '.')
            progBaseName[i - 1] = '\0';
    // Once per process: every file name is built from it, and the log would repeat it for each.
    static std::atomic<bool> baseNameLogged{false};
    if (isLogEnabled(topic) && !baseNameLogged.exchange(true)) {
        strAppend(&entry, "Program basename: ");
        strAppend(&entry, progBaseName);
        logMessage(entry);
    }
    strFree(&entry);
    return progBaseName;
}

void setProgBaseName(const char* name) {
    if (!name)
        return;
    // A copy first: the name may be one of our own strings that strSet would refuse.
    char* copy = nullptr;
    strSet(&copy, name);
    if (!copy)
        return;
    strFree(&progBaseName);
    progBaseName = copy;
    if (isLogEnabled(topic))
        logString("setProgBaseName", progBaseName);
}

void splitPath(char* path, char** endName) {
    if (!path)
        return;
    for (size_t i = strlen(path); i > 0; i--) {
        if (isSeparator(path[i - 1])) {
            strFree(endName);
            strSet(endName, path + i);
            path[i] = '\0';
            return;
        }
    }
}

char* getProgBaseDir() {
    char* baseName = getProgBaseName();
    if (!baseName)
        return progBaseDir;
    strFree(&progBaseDir);
    strSet(&progBaseDir, baseName);
    splitPath(progBaseDir, &progEndName);
    return progBaseDir;
}

char* getEnvFileName() {
    return buildInstallFileName(&envFileName, "config", ".env");
}
char* getJarFileName() {
    return buildInstallFileName(&jarFileName, "lib", ".jar");
}
char* getSplashFileName() {
    return buildInstallFileName(&splashFileName, "lib", ".bmp");
}

const char* getLogFileName() {
    // The base name is looked up once: every lookup logs under its topic.
    const char* baseName = progBaseName ? progBaseName : getProgBaseName();
    if (!baseName)
        return nullptr;
    char* path = nullptr;
    strSet(&path, baseName);
    strAppend(&path, ".log.txt");
    strFree(&logFileName);
    logFileName = path;
    return logFileName;
}

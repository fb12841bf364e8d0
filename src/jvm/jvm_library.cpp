#include "jvm/jvm_library.h"

#include "jvm/java_search.h"
#include "platform/platform.h"
#include "settings/env_file.h"
#include "settings/options.h"
#include "support/log.h"
#include "support/strings.h"

#include <cstring>

namespace {
const char* const topic = "getJvmDllProc";

// Loaded once, never released: the VM lives in it until the process ends.
void* jvmDllModule = nullptr;
char* loadedJreHome = nullptr;

void* lookupInLoadedLibrary(const char* procName, int logging) {
    if (logging) {
        char* label = nullptr;
        strAppend(&label, platformJvmLibraryName);
        strAppend(&label, " already loaded, returning address for procedure");
        logString(label, procName);
        strFree(&label);
    }
    return platformGetProcAddress(jvmDllModule, procName);
}

void logLoadFailure(uint32_t code) {
    char* message = nullptr;
    formatSystemError(&message, code);
    if (platformLoadErrorHasCode) {
        logInt("GetLastError (Code)", (int32_t)code);
        logString("GetLastError (Message)", message);
    } else {
        // The loader's own words, on one line.
        size_t length = message ? strlen(message) : 0;
        while (length > 0 && (message[length - 1] == '\n' || message[length - 1] == '\r'))
            message[--length] = '\0';
        logString("dlerror", message);
    }
    strFree(&message);
}
} // namespace

const char* getLoadedJreHome() {
    return loadedJreHome;
}

void* getJvmDllProcFromJreHome(const char* procName, const char* jreHome) {
    if (!procName || !jreHome)
        return nullptr;
    int logging = isLogEnabled(topic);
    if (logging) {
        logString("getJvmDllProcFromJreHome", procName);
        logString("jreHome", jreHome);
    }
    if (jvmDllModule)
        return lookupInLoadedLibrary(procName, logging);

    char* oldPath = nullptr;
    if (!getEnv(&oldPath, "PATH")) {
        if (logging)
            logString("PATH", nullptr);
        return nullptr;
    }
    // The JVM and whatever the process starts later find the runtime's own DLLs there.
    char* binDir = nullptr;
    const char binSuffix[] = {platformDirSeparator, 'b', 'i', 'n', '\0'};
    strAppend(&binDir, jreHome);
    strAppend(&binDir, binSuffix);
    if (binDir && !strstr(oldPath, binDir)) {
        const char listSeparator[] = {platformListSeparator, '\0'};
        char* newPath = nullptr;
        strAppend(&newPath, binDir);
        // No empty element after it: on Linux that would mean the current directory.
        if (*oldPath) {
            strAppend(&newPath, listSeparator);
            strAppend(&newPath, oldPath);
        }
        if (logging)
            logString("Setting new PATH environment", newPath);
        setEnv("PATH", newPath);
        strFree(&newPath);
    }
    strFree(&binDir);

    char* libraryPath = nullptr;
    strAppend(&libraryPath, jreHome);
    strAppend(&libraryPath, platformJvmLibraryRelPath);
    if (logging)
        logString("Trying to load", libraryPath);
    uint32_t code = 0;
    jvmDllModule = platformLoadLibrary(libraryPath, &code);
    if (jvmDllModule) {
        if (logging)
            logString("Successfully loaded", libraryPath);
        strSet(&loadedJreHome, jreHome);
    } else {
        // A missing library is the normal miss of the PATH search; anything else is news.
        if (logging || code != platformErrorModNotFound)
            logLoadFailure(code);
        if (logging)
            logString("Restoring old PATH environment", oldPath);
        setEnv("PATH", oldPath);
    }
    strFree(&libraryPath);
    strFree(&oldPath);
    return jvmDllModule ? platformGetProcAddress(jvmDllModule, procName) : nullptr;
}

void* getJvmDllProc(const char* procName) {
    int logging = isLogEnabled(topic);
    if (logging)
        logString("getJvmDllProc", procName);
    if (isJavaSearchOn()) {
        if (!jvmDllModule && !searchJavaRuntime())
            return nullptr;
        return lookupInLoadedLibrary(procName, logging);
    }
    char* jreHome = nullptr;
    if (getOptionValue("-useJreHomeDir", &jreHome)) {
        void* proc = getJvmDllProcFromJreHome(procName, jreHome);
        strFree(&jreHome);
        return proc;
    }
    strFree(&jreHome);

    // A private copy: trying a home changes PATH, never the list of homes to try.
    char* path = nullptr;
    getEnv(&path, "PATH");
    if (logging)
        logString("PATH", path);
    if (!path)
        return nullptr;
    void* proc = nullptr;
    for (char* p = path; !proc;) {
        while (*p == platformListSeparator)
            p++;
        if (!*p)
            break;
        char* element = p;
        char* end = strchr(p, platformListSeparator);
        p = end ? end + 1 : p + strlen(p);
        if (end)
            *end = '\0';
        if (logging)
            logString("Found pathelement", element);
        proc = getJvmDllProcFromJreHome(procName, element);
    }
    strFree(&path);
    return proc;
}

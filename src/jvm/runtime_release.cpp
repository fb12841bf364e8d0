#include "jvm/runtime_release.h"

#include "platform/platform.h"
#include "support/strings.h"

#include <cstdio>
#include <cstring>

namespace {
int isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The value of MODULES="a b c": blank-separated names, the quotes optional.
int valueListsName(const char* value, const char* name) {
    size_t nameLength = strlen(name);
    const char* p = value;
    while (*p) {
        while (isBlank(*p) || *p == '"')
            p++;
        const char* start = p;
        while (*p && !isBlank(*p) && *p != '"')
            p++;
        if ((size_t)(p - start) == nameLength && strncmp(start, name, nameLength) == 0)
            return 1;
    }
    return 0;
}
} // namespace

char* runtimeReleaseFile(const char* jreHome) {
    if (!jreHome)
        return nullptr;
    const char fileName[] = {platformDirSeparator, 'r', 'e', 'l', 'e', 'a', 's', 'e', '\0'};
    char* path = nullptr;
    strAppend(&path, jreHome);
    strAppend(&path, fileName);
    return path;
}

namespace {
// The value of the line "<key>=..." of the release file, as a new dynamic string; null when
// there is no file or no such line.
char* releaseValue(const char* jreHome, const char* key) {
    char* path = runtimeReleaseFile(jreHome);
    FILE* file = path ? fopen(path, "r") : nullptr;
    strFree(&path);
    if (!file)
        return nullptr;
    size_t keyLength = strlen(key);
    // The MODULES line of a full JDK is a few KiB; a line is read whole however long it is.
    char* line = nullptr;
    char* value = nullptr;
    char chunk[1024];
    while (!value && fgets(chunk, sizeof chunk, file)) {
        strAppend(&line, chunk);
        if (!line)
            break;
        size_t length = strlen(line);
        if (length > 0 && line[length - 1] != '\n' && !feof(file))
            continue;
        if (strncmp(line, key, keyLength) == 0 && line[keyLength] == '=')
            strSet(&value, line + keyLength + 1);
        strFree(&line);
    }
    strFree(&line);
    fclose(file);
    return value;
}
} // namespace

int runtimeListsModule(const char* jreHome, const char* module) {
    if (!jreHome || !module || !*module)
        return 0;
    char* modules = releaseValue(jreHome, "MODULES");
    int listed = modules && valueListsName(modules, module);
    strFree(&modules);
    return listed;
}

int runtimeJavaVersion(const char* jreHome) {
    if (!jreHome)
        return 0;
    char* value = releaseValue(jreHome, "JAVA_VERSION");
    if (!value)
        return 0;
    const char* p = value;
    while (*p == '"' || isBlank(*p))
        p++;
    int major = 0;
    while (*p >= '0' && *p <= '9' && major < 10000)
        major = major * 10 + (*p++ - '0');
    // "1.8.0_392" is Java 8.
    if (major == 1 && *p == '.') {
        major = 0;
        for (p++; *p >= '0' && *p <= '9' && major < 10000; p++)
            major = major * 10 + (*p - '0');
    }
    strFree(&value);
    return major;
}

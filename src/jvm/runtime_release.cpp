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

int runtimeListsModule(const char* jreHome, const char* module) {
    if (!jreHome || !module || !*module)
        return 0;
    char* path = runtimeReleaseFile(jreHome);
    FILE* file = path ? fopen(path, "r") : nullptr;
    strFree(&path);
    if (!file)
        return 0;
    // The MODULES line of a full JDK is a few KiB; a line is read whole however long it is.
    char* line = nullptr;
    char chunk[1024];
    int listed = 0;
    while (!listed && fgets(chunk, sizeof chunk, file)) {
        strAppend(&line, chunk);
        if (!line)
            break;
        size_t length = strlen(line);
        if (length > 0 && line[length - 1] != '\n' && !feof(file))
            continue;
        if (strncmp(line, "MODULES=", 8) == 0)
            listed = valueListsName(line + 8, module);
        strFree(&line);
    }
    strFree(&line);
    fclose(file);
    return listed;
}

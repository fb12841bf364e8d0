#include "settings/archivable_class_path.h"

#include "platform/platform.h"
#include "settings/class_path.h"
#include "settings/prog_names.h"
#include "support/strings.h"

#include <cstring>

namespace {
// As deep as the class-path scan goes.
const int maxDepth = 16;

int endsWithIgnoreCase(const char* name, const char* suffix) {
    size_t n = strlen(name);
    size_t s = strlen(suffix);
    if (n < s)
        return 0;
    return strEqualsIgnoreCaseN(name + n - s, suffix, s);
}

int isNativeLibrary(const char* name) {
    return endsWithIgnoreCase(name, ".dll") || endsWithIgnoreCase(name, ".so") ||
           strstr(name, ".so.") != nullptr;
}

// The splash bitmap and the environment file: the launcher reads them, the application does
// not. Without the environment file here, "set USEAPPCDS true" in config/<Name>.env would turn
// the archive off by its own presence.
int isLaunchersOwnFile(const char* name) {
    if (!progEndName)
        return 0;
    size_t n = strlen(progEndName);
    return strlen(name) == n + 4 && strncmp(name, progEndName, n) == 0 &&
           (endsWithIgnoreCase(name, ".bmp") || strcmp(name + n, ".env") == 0);
}

// Directories of the installation layout that are the launcher's own: on the class path or
// the library path by themselves, or a private runtime.
int isLayoutDir(const char* name) {
    return endsWithIgnoreCase(name, "_jar") || endsWithIgnoreCase(name, "_clp") ||
           endsWithIgnoreCase(name, "_libs") || strEqualsIgnoreCase(name, "libs_amd64") ||
           strEqualsIgnoreCase(name, "java") || strEqualsIgnoreCase(name, "java_amd64");
}

// 1 when nothing below dir is a file that a class loader could find through it.
int holdsNothingToLoad(const char* dir, int depth) {
    PlatformDirListing* listing = platformOpenDirListing(dir);
    if (!listing)
        return 1;
    int clean = 1;
    char* path = nullptr;
    while (clean) {
        const char* name = platformNextDirEntry(listing);
        if (!name)
            break;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        strSet(&path, dir);
        const char separator[2] = {platformDirSeparator, '\0'};
        if (!endsWithSeparator(path))
            strAppend(&path, separator);
        strAppend(&path, name);
        int isDir = 0;
        if (!platformGetFileInfo(path, nullptr, nullptr, &isDir))
            continue;
        if (isDir) {
            if (depth == 0 && isLayoutDir(name))
                continue;
            // Resources in subdirectories are found too: "images/icon.png".
            clean = depth < maxDepth && holdsNothingToLoad(path, depth + 1);
        } else if (!endsWithIgnoreCase(name, ".jar") && !isNativeLibrary(name) &&
                   !(depth == 0 && isLaunchersOwnFile(name))) {
            clean = 0;
        }
    }
    platformCloseDirListing(listing);
    strFree(&path);
    return clean;
}
} // namespace

char* archivableClassPath(const char* classPath, char** blocking) {
    if (!classPath || !blocking)
        return nullptr;
    char* result = nullptr;
    strSet(&result, "");
    StringList entries{};
    strListSplit(&entries.count, &entries.items, classPath, platformListSeparator);
    for (int i = 0; i < entries.count; i++) {
        const char* entry = entries.items[i];
        int isDir = 0;
        if (entry && *entry && platformGetFileInfo(entry, nullptr, nullptr, &isDir) && isDir) {
            if (!holdsNothingToLoad(entry, 0)) {
                strSet(blocking, entry);
                strFree(&result);
                break;
            }
        } else if (entry && *entry) {
            if (result && *result) {
                const char separator[2] = {platformListSeparator, '\0'};
                strAppend(&result, separator);
            }
            strAppend(&result, entry);
        }
    }
    strListFree(&entries.count, &entries.items);
    return result;
}

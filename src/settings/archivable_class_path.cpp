#include "settings/archivable_class_path.h"

#include "platform/platform.h"
#include "settings/class_path.h"
#include "settings/jar_manifest.h"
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

// The splash images and the environment file: the launcher reads them, the application does
// not. Without the environment file here, "set USEAPPCDS true" in config/<Name>.env would turn
// the archive off by its own presence, and so would the splash that the kit puts in lib.
int isLaunchersOwnFile(const char* name) {
    if (!progEndName)
        return 0;
    size_t n = strlen(progEndName);
    if (strncmp(name, progEndName, n) != 0)
        return 0;
    const char* rest = name + n;
    static const char* const splashForms[] = {".bmp", ".png", "@2x.png", "@1.5x.png"};
    for (const char* form : splashForms)
        if (strEqualsIgnoreCase(rest, form))
            return 1;
    return strcmp(rest, ".env") == 0;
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
int isNonEmptyDir(const char* path) {
    int isDir = 0;
    if (!platformGetFileInfo(path, nullptr, nullptr, &isDir) || !isDir)
        return 0;
    PlatformDirListing* listing = platformOpenDirListing(path);
    int found = 0;
    while (const char* name = listing && !found ? platformNextDirEntry(listing) : nullptr)
        found = strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
    if (listing)
        platformCloseDirListing(listing);
    return found;
}

// A Class-Path entry is a URL relative to the jar's directory: "lib/x.jar", "../".
char* resolveManifestEntry(const char* jarPath, const char* entry) {
    if (strchr(entry, ':'))
        return nullptr; // an absolute URL: not a path beside the jar
    char* path = nullptr;
    strSet(&path, jarPath);
    char* last = nullptr;
    for (char* p = path; p && *p; p++)
        if (*p == '/' || *p == platformDirSeparator)
            last = p;
    if (!path || !last) {
        strFree(&path);
        return nullptr;
    }
    last[1] = '\0';
    strAppend(&path, entry);
    for (char* p = path; p && *p; p++)
        if (*p == '/')
            *p = platformDirSeparator;
    return path;
}

// The JVM follows the Class-Path of every jar on the class path, and theirs in turn, and will
// not archive with a non-empty directory among them: *blocking names the first.
int manifestPathBlocks(const char* jarPath, int depth, StringList* seen, char** blocking) {
    if (depth > maxDepth)
        return 0;
    for (int i = 0; i < seen->count; i++)
        if (strcmp(seen->items[i], jarPath) == 0)
            return 0;
    strListAdd(&seen->count, &seen->items, jarPath, (const char*)nullptr);
    JarManifest manifest{};
    const char* why = nullptr;
    StringList entries{};
    if (readJarManifest(jarPath, &manifest, &why))
        splitManifestList(jarManifestValue(&manifest, "Class-Path"), &entries);
    freeJarManifest(&manifest);
    int blocks = 0;
    for (int i = 0; i < entries.count && !blocks; i++) {
        char* path = resolveManifestEntry(jarPath, entries.items[i]);
        if (path && isNonEmptyDir(path)) {
            strSet(blocking, path);
            blocks = 1;
        } else if (path && endsWithIgnoreCase(path, ".jar")) {
            blocks = manifestPathBlocks(path, depth + 1, seen, blocking);
        }
        strFree(&path);
    }
    strListFree(&entries.count, &entries.items);
    return blocks;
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
    // The jars' own Class-Path entries, which no launcher setting can leave off.
    StringList seen{};
    StringList kept{};
    if (result)
        strListSplit(&kept.count, &kept.items, result, platformListSeparator);
    for (int i = 0; i < kept.count; i++) {
        const char* jar = kept.items[i];
        if (jar && endsWithIgnoreCase(jar, ".jar") && manifestPathBlocks(jar, 0, &seen, blocking)) {
            strFree(&result);
            break;
        }
    }
    strListFree(&kept.count, &kept.items);
    strListFree(&seen.count, &seen.items);
    return result;
}

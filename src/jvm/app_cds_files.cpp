#include "jvm/app_cds_files.h"

#include "jvm/runtime_release.h"
#include "platform/platform.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/log.h"
#include "support/strings.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const uint32_t dynamicArchiveMagic = 0xf00baba8;
const uint32_t staticArchiveMagic = 0xf00baba2;
const uint32_t aotConfigurationMagic = 0xcafea07c;

namespace {
const char* const topic = "appCds";
// What the JVM prints when its create step has written the whole cache.
const char aotCreatedText[] = "AOTCache creation is complete";

void trace(const char* label, const char* text) {
    if (isLogEnabled(topic))
        logString(label, text);
}

const uint64_t fnvOffset = 14695981039346656037ULL;
const uint64_t fnvPrime = 1099511628211ULL;

uint64_t fnv1a(uint64_t hash, const void* data, size_t size) {
    const unsigned char* bytes = (const unsigned char*)data;
    for (size_t i = 0; i < size; i++) {
        hash ^= bytes[i];
        hash *= fnvPrime;
    }
    return hash;
}

uint64_t hashText(uint64_t hash, const char* text) {
    // The terminator too, so that "ab"+"c" and "a"+"bc" differ.
    return fnv1a(hash, text ? text : "", text ? strlen(text) + 1 : 1);
}

// 0 when the file cannot be read.
int hashFile(uint64_t* hash, const char* path) {
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        *hash = fnv1a(*hash, chunk, got);
    fclose(file);
    return 1;
}

int isJarEntry(const char* entry, size_t length) {
    if (length < 4)
        return 0;
    const char* tail = entry + length - 4;
    return tail[0] == '.' && (tail[1] | 0x20) == 'j' && (tail[2] | 0x20) == 'a' &&
           (tail[3] | 0x20) == 'r';
}

// The size and time of every jar on the class path.
uint64_t hashJars(uint64_t hash, const char* classPath) {
    StringList entries{};
    strListSplit(&entries.count, &entries.items, classPath, platformListSeparator);
    for (int i = 0; i < entries.count; i++) {
        const char* entry = entries.items[i];
        if (isJarEntry(entry, strlen(entry))) {
            uint64_t size = 0;
            int64_t modified = 0;
            if (platformGetFileInfo(entry, &size, &modified, nullptr)) {
                hash = fnv1a(hash, &size, sizeof size);
                hash = fnv1a(hash, &modified, sizeof modified);
            }
        }
    }
    strListFree(&entries.count, &entries.items);
    return hash;
}

char* joinPath(char** holder, const char* dir, const char* name) {
    const char separator[2] = {platformDirSeparator, '\0'};
    strSet(holder, dir);
    strAppend(holder, separator);
    return strAppend(holder, name);
}

char* cacheFile(const CdsFiles* files, const char* middle, const char* kind, const char* end) {
    char* name = nullptr;
    strSet(&name, files->key);
    strAppend(&name, middle);
    strAppend(&name, kind);
    strAppend(&name, end);
    char* path = nullptr;
    joinPath(&path, files->dir, name);
    strFree(&name);
    return path;
}

int startsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Other keys' files belong to a runtime or class path that is gone.
void removeOtherKeys(const CdsFiles* files) {
    PlatformDirListing* listing = platformOpenDirListing(files->dir);
    if (!listing)
        return;
    char* prefix = nullptr;
    strSet(&prefix, files->key);
    strAppend(&prefix, ".");
    char* path = nullptr;
    while (const char* name = platformNextDirEntry(listing)) {
        if (name[0] == '.' || startsWith(name, prefix))
            continue;
        joinPath(&path, files->dir, name);
        int isDir = 1;
        if (platformGetFileInfo(path, nullptr, nullptr, &isDir) && !isDir &&
            platformRemoveFile(path))
            trace("Removed older archive file", path);
    }
    strFree(&path);
    strFree(&prefix);
    platformCloseDirListing(listing);
}

// Whether a file can be made in the directory: the JVM's own complaint would reach the console.
int canWriteIn(const CdsFiles* files) {
    char middle[32];
    snprintf(middle, sizeof middle, ".%" PRIu32, platformGetProcessId());
    char* probe = cacheFile(files, middle, ".probe", "");
    FILE* file = probe ? fopen(probe, "wb") : nullptr;
    if (file) {
        fclose(file);
        platformRemoveFile(probe);
    }
    strFree(&probe);
    return file != nullptr;
}

int fileHoldsText(const char* path, const char* text) {
    FILE* file = fopen(path, "rb");
    if (!file)
        return 0;
    // The create step writes a few lines; its last ones carry the result.
    char buffer[16384];
    size_t got = fread(buffer, 1, sizeof buffer - 1, file);
    fclose(file);
    buffer[got] = '\0';
    return strstr(buffer, text) != nullptr;
}

int isDigits(const char* text, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (text[i] < '0' || text[i] > '9')
            return 0;
    return length > 0;
}

// <key>.<size><kind>: the size the archive had when it was put in place. A VM that maps a cut
// dynamic archive can crash (JDK 17), so a file of another size is removed, as is one that
// does not start with the magic.
char* findSizedArchive(const CdsFiles* files, const char* kind, uint32_t magic) {
    PlatformDirListing* listing = platformOpenDirListing(files->dir);
    if (!listing)
        return nullptr;
    size_t keyLength = strlen(files->key);
    size_t kindLength = strlen(kind);
    char* found = nullptr;
    char* path = nullptr;
    while (const char* name = platformNextDirEntry(listing)) {
        size_t length = strlen(name);
        if (length <= keyLength + 1 + kindLength || strncmp(name, files->key, keyLength) != 0 ||
            name[keyLength] != '.' || strcmp(name + length - kindLength, kind) != 0 ||
            !isDigits(name + keyLength + 1, length - keyLength - 1 - kindLength))
            continue;
        joinPath(&path, files->dir, name);
        uint64_t recorded = strtoull(name + keyLength + 1, nullptr, 10);
        uint64_t size = 0;
        if (!found && platformGetFileInfo(path, &size, nullptr, nullptr) && size == recorded &&
            archiveFileIsComplete(path, magic)) {
            strSet(&found, path);
        } else {
            platformRemoveFile(path);
            trace("Removed a damaged archive", path);
        }
    }
    strFree(&path);
    platformCloseDirListing(listing);
    return found;
}
} // namespace

int archiveFileIsComplete(const char* path, uint32_t magic) {
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    unsigned char head[8];
    size_t got = fread(head, 1, sizeof head, file);
    fclose(file);
    uint32_t found = (uint32_t)head[0] | (uint32_t)head[1] << 8 | (uint32_t)head[2] << 16 |
                     (uint32_t)head[3] << 24;
    return got == sizeof head && found == magic;
}

int javaCommandExists(const char* jreHome) {
    char* java = nullptr;
    strSet(&java, jreHome);
    strAppend(&java, platformJavaCommandRelPath);
    int isDir = 1;
    int exists = java && platformGetFileInfo(java, nullptr, nullptr, &isDir) && !isDir;
    strFree(&java);
    return exists;
}

int baseArchivesExist(const char* jreHome, int version) {
    // In the JVM library's directory.
    const char* rel = platformJvmLibraryRelPath;
    const char* lastSeparator = strrchr(rel, platformDirSeparator);
    const char* names[] = {"classes.jsa", version >= 15 ? "classes_nocoops.jsa" : nullptr};
    char* path = nullptr;
    int exist = 1;
    for (const char* name : names) {
        if (!name)
            continue;
        strSet(&path, jreHome);
        strAppend(&path, rel);
        if (path && lastSeparator)
            path[strlen(path) - strlen(lastSeparator) + 1] = '\0';
        strAppend(&path, name);
        int isDir = 1;
        exist = exist && path && platformGetFileInfo(path, nullptr, nullptr, &isDir) && !isDir;
    }
    strFree(&path);
    return exist;
}

int openCdsFiles(CdsFiles* files, const char* jreHome, const char* classPath, const char* kind,
                 int sized) {
    memset(files, 0, sizeof *files);
    uint64_t hash = fnvOffset;
    char* releaseFile = runtimeReleaseFile(jreHome);
    int identified = hashFile(&hash, releaseFile);
    strFree(&releaseFile);
    if (!identified || !progEndName) {
        trace("No archive: the runtime has no release file", jreHome);
        return 0;
    }
    hash = hashText(hash, classPath);
    hash = hashJars(hash, classPath);
    char key[17];
    snprintf(key, sizeof key, "%016" PRIx64, hash);
    strSet(&files->key, key);
    trace("Archive key", key);

    char* root = platformGetUserCacheDir();
    if (!root) {
        trace("No archive: no per-user cache directory", "");
        closeCdsFiles(files);
        return 0;
    }
    char* appDir = nullptr;
    joinPath(&appDir, root, progEndName);
    joinPath(&files->dir, appDir, "cds");
    int made = platformMakeDir(root) && platformMakeDir(appDir) && platformMakeDir(files->dir);
    free(root);
    strFree(&appDir);
    if (!made) {
        trace("No archive: cannot make the cache directory", files->dir);
        closeCdsFiles(files);
        return 0;
    }

    char middle[32];
    snprintf(middle, sizeof middle, ".%" PRIu32, platformGetProcessId());
    joinPath(&files->base, files->dir, files->key);
    files->finalJsa = cacheFile(files, "", ".jsa", "");
    files->tempJsa = cacheFile(files, middle, ".jsa", ".tmp");
    files->finalAot = cacheFile(files, "", ".aot", "");
    files->tempAot = cacheFile(files, middle, ".aot", ".tmp");
    files->tempAotConfiguration = cacheFile(files, middle, ".aotconf", ".tmp");
    files->tempAotLog = cacheFile(files, middle, ".aot", ".log");
    trace("Archive directory", files->dir);

    removeOtherKeys(files);
    int isAot = strcmp(kind, ".aot") == 0;
    char** final = isAot ? &files->finalAot : &files->finalJsa;
    uint32_t magic = isAot ? staticArchiveMagic : dynamicArchiveMagic;
    if (sized) {
        strFree(final);
        *final = findSizedArchive(files, kind, magic);
    } else if (platformGetFileInfo(*final, nullptr, nullptr, nullptr) &&
               !archiveFileIsComplete(*final, magic)) {
        // Foreign: made anew.
        platformRemoveFile(*final);
        trace("Removed a damaged archive", *final);
    }
    if (!archiveFileIsComplete(*final, magic) && !canWriteIn(files)) {
        trace("No archive: cannot write in the cache directory", files->dir);
        closeCdsFiles(files);
        return 0;
    }
    return 1;
}

char* sizedArchivePath(const char* base, uint64_t size, const char* kind) {
    char middle[32];
    snprintf(middle, sizeof middle, ".%" PRIu64, size);
    char* path = nullptr;
    strSet(&path, base);
    strAppend(&path, middle);
    return strAppend(&path, kind);
}

void closeCdsFiles(CdsFiles* files) {
    char** fields[] = {
        &files->base,      &files->dir,      &files->key,     &files->finalJsa,
        &files->tempJsa,   &files->finalAot, &files->tempAot, &files->tempAotConfiguration,
        &files->tempAotLog};
    for (char** field : fields)
        strFree(field);
}

int collectAotCache(CdsFiles* files) {
    if (archiveFileIsComplete(files->finalAot, staticArchiveMagic))
        return 1;
    // <key>.<pid>.aot.log beside <key>.<pid>.aot.tmp, from a creation started at exit.
    PlatformDirListing* listing = platformOpenDirListing(files->dir);
    if (!listing)
        return 0;
    char* prefix = nullptr;
    strSet(&prefix, files->key);
    strAppend(&prefix, ".");
    char* log = nullptr;
    char* temp = nullptr;
    char* configuration = nullptr;
    int collected = 0;
    while (const char* name = platformNextDirEntry(listing)) {
        size_t length = strlen(name);
        if (!startsWith(name, prefix) || length < 8 || strcmp(name + length - 8, ".aot.log") != 0)
            continue;
        joinPath(&log, files->dir, name);
        if (!fileHoldsText(log, aotCreatedText))
            continue;
        strSet(&temp, log);
        strcpy(temp + strlen(temp) - 4, ".tmp");
        strSet(&configuration, log);
        configuration[strlen(configuration) - 8] = '\0';
        strAppend(&configuration, ".aotconf.tmp");
        uint64_t size = 0;
        if (!collected && archiveFileIsComplete(temp, staticArchiveMagic) &&
            platformGetFileInfo(temp, &size, nullptr, nullptr)) {
            char* final = sizedArchivePath(files->base, size, ".aot");
            if (final && platformRenameFile(temp, final)) {
                collected = 1;
                strSet(&files->finalAot, final);
                trace("AOT cache created", final);
            }
            strFree(&final);
        }
        platformRemoveFile(temp);
        platformRemoveFile(log);
        platformRemoveFile(configuration);
    }
    strFree(&configuration);
    strFree(&temp);
    strFree(&log);
    strFree(&prefix);
    platformCloseDirListing(listing);
    return collected;
}

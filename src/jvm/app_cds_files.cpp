#include "jvm/app_cds_files.h"

#include "jvm/app_cds_index.h"
#include "jvm/app_cds_integrity.h"
#include "jvm/app_cds_key.h"
#include "platform/platform.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/log.h"
#include "support/strings.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const uint64_t cdsCacheBound = 256ULL << 20;
const uint64_t cdsFreeSpaceNeeded = 128ULL << 20;

void cdsTrace(const char* label, const char* text) {
    if (isLogEnabled("appCds"))
        logString(label, text);
}

int cdsStartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

int cdsEndsWith(const char* text, const char* suffix) {
    size_t n = strlen(text);
    size_t s = strlen(suffix);
    return n >= s && strcmp(text + n - s, suffix) == 0;
}

char* cdsJoinPath(char** holder, const char* dir, const char* name) {
    const char separator[2] = {platformDirSeparator, '\0'};
    strSet(holder, dir);
    strAppend(holder, separator);
    return strAppend(holder, name);
}

char* cdsCacheFile(const CdsFiles* files, const char* middle, const char* kind, const char* end) {
    char* name = nullptr;
    strSet(&name, files->key);
    strAppend(&name, middle);
    strAppend(&name, kind);
    strAppend(&name, end);
    char* path = nullptr;
    cdsJoinPath(&path, files->dir, name);
    strFree(&name);
    return path;
}

uint32_t cdsProcessOfName(const char* name) {
    const char* dot = strchr(name, '.');
    if (!dot || dot[1] < '0' || dot[1] > '9')
        return 0;
    char* end = nullptr;
    unsigned long pid = strtoul(dot + 1, &end, 10);
    return end && *end == '.' ? (uint32_t)pid : 0;
}

size_t cdsReadShortText(const char* path, char (&text)[32]) {
    text[0] = '\0';
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    size_t got = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[got] = '\0';
    return got;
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

int openCdsFiles(CdsFiles* files, const char* jreHome, const char* classPath,
                 const StringList* options, const char* kind, int sized) {
    memset(files, 0, sizeof *files);
    files->key = cdsKey(jreHome, classPath, options);
    if (!files->key)
        return 0;
    cdsTrace("Archive key", files->key);

    char* root = platformGetUserCacheDir();
    if (!root) {
        cdsTrace("No archive: no per-user cache directory", "");
        closeCdsFiles(files);
        return 0;
    }
    char* appDir = nullptr;
    cdsJoinPath(&appDir, root, progEndName);
    cdsJoinPath(&files->dir, appDir, "cds");
    int made = platformMakeDir(root) && platformMakeDir(appDir) && platformMakeDir(files->dir);
    free(root);
    strFree(&appDir);
    if (!made) {
        cdsTrace("No archive: cannot make the cache directory", files->dir);
        closeCdsFiles(files);
        return 0;
    }

    char middle[32];
    snprintf(middle, sizeof middle, ".%" PRIu32, platformGetProcessId());
    cdsJoinPath(&files->base, files->dir, files->key);
    files->finalJsa = cdsCacheFile(files, "", ".jsa", "");
    // The dynamic archive is written by the VM at exit, which ends the process with 1 when it
    // cannot: in the temporary directory, not in a cache that may be gone by then.
    char* tempDir = platformGetTempDir();
    char* tempName = nullptr;
    strSet(&tempName, files->key);
    strAppend(&tempName, middle);
    strAppend(&tempName, ".jsa.tmp");
    if (tempDir)
        cdsJoinPath(&files->tempJsa, tempDir, tempName);
    else
        files->tempJsa = cdsCacheFile(files, middle, ".jsa", ".tmp");
    free(tempDir);
    strFree(&tempName);
    files->finalAot = cdsCacheFile(files, "", ".aot", "");
    files->tempAot = cdsCacheFile(files, middle, ".aot", ".tmp");
    files->tempAotConfiguration = cdsCacheFile(files, middle, ".aotconf", ".tmp");
    files->tempAotLog = cdsCacheFile(files, middle, ".aot", ".log");
    files->owner = cdsCacheFile(files, "", ".owner", "");
    files->useLog = cdsCacheFile(files, middle, ".use", ".log");
    files->refused = cdsCacheFile(files, "", ".refused", "");
    files->disabled = cdsCacheFile(files, "", ".off", "");
    cdsTrace("Archive directory", files->dir);

    int isAot = strcmp(kind, ".aot") == 0;
    CdsIndex index;
    listCdsIndex(&index, files->dir);
    // A creation that has finished, before its temporaries count as stale.
    if (isAot)
        collectAotCache(files, &index);
    removeStaleFiles(files, &index);
    keepWithinBound(files, &index);
    if (platformGetFileInfo(files->disabled, nullptr, nullptr, nullptr)) {
        cdsTrace("No archive: the VM did not map this key's archive, nor the one made anew",
                 files->disabled);
        freeCdsIndex(&index);
        closeCdsFiles(files);
        return 0;
    }
    char** final = isAot ? &files->finalAot : &files->finalJsa;
    uint32_t magic = isAot ? staticArchiveMagic : dynamicArchiveMagic;
    if (sized) {
        strFree(final);
        *final = findSizedArchive(files, &index, kind, magic);
    } else if (platformGetFileInfo(*final, nullptr, nullptr, nullptr) &&
               !archiveFileIsComplete(*final, magic)) {
        // Foreign: made anew.
        platformRemoveFile(*final);
        cdsTrace("Removed a damaged archive", *final);
    }
    freeCdsIndex(&index);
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
        &files->base,       &files->dir,      &files->key,     &files->finalJsa,
        &files->tempJsa,    &files->finalAot, &files->tempAot, &files->tempAotConfiguration,
        &files->tempAotLog, &files->owner,    &files->useLog,  &files->refused,
        &files->disabled};
    for (char** field : fields)
        strFree(field);
}

int moveArchiveInto(const char* temp, const char* final) {
    // The cache directory may have been removed while the application ran.
    char* dir = nullptr;
    strSet(&dir, final);
    for (char* p = dir ? dir + 1 : nullptr; p && *p; p++) {
        if (*p != platformDirSeparator)
            continue;
        *p = '\0';
        platformMakeDir(dir);
        *p = platformDirSeparator;
    }
    strFree(&dir);
    if (platformRenameFile(temp, final))
        return 1;
    // Another file system: copied beside the final name, then renamed into place.
    char* copy = nullptr;
    strSet(&copy, final);
    strAppend(&copy, ".tmp");
    FILE* from = fopen(temp, "rb");
    FILE* to = from && copy ? fopen(copy, "wb") : nullptr;
    int copied = to != nullptr;
    char chunk[65536];
    size_t got;
    while (copied && from && (got = fread(chunk, 1, sizeof chunk, from)) > 0)
        copied = fwrite(chunk, 1, got, to) == got;
    copied = copied && from && !ferror(from);
    if (to)
        copied = fclose(to) == 0 && copied;
    if (from)
        fclose(from);
    int moved = copied && platformRenameFile(copy, final);
    if (!moved)
        platformRemoveFile(copy);
    platformRemoveFile(temp);
    strFree(&copy);
    return moved;
}

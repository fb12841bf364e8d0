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
const uint64_t cdsReserveSize = 64ULL << 20;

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

namespace {
// <key>.<pid>.: the start that made a private directory, told by its name.
char* privateDirPrefix(const char* key) {
    char middle[32];
    snprintf(middle, sizeof middle, ".%" PRIu32 ".", platformGetProcessId());
    char* prefix = nullptr;
    strSet(&prefix, key);
    return strAppend(&prefix, middle);
}
} // namespace

uint32_t cdsProcessOfName(const char* name) {
    const char* dot = strchr(name, '.');
    if (!dot || dot[1] < '0' || dot[1] > '9')
        return 0;
    char* end = nullptr;
    unsigned long pid = strtoul(dot + 1, &end, 10);
    return end && *end == '.' ? (uint32_t)pid : 0;
}

size_t cdsReadShortText(const char* path, char* text, size_t size) {
    if (!text || size == 0)
        return 0;
    text[0] = '\0';
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    size_t got = fread(text, 1, size - 1, file);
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
    // The user's cache root may be shared with other programs: made private when it is new,
    // left as it is otherwise. Ours below it are the user's alone, whatever the umask.
    int made = (platformGetFileInfo(root, nullptr, nullptr, nullptr) || platformMakeOwnDir(root)) &&
               platformMakeDir(appDir) && platformMakeDir(files->dir);
    int own = made && platformMakeOwnDir(appDir) && platformMakeOwnDir(files->dir);
    free(root);
    strFree(&appDir);
    if (!made) {
        cdsTrace("No archive: cannot make the cache directory", files->dir);
        closeCdsFiles(files);
        return 0;
    }
    if (!own) {
        cdsTrace("No archive: the cache directory is not the user's own, or others may write in it",
                 files->dir);
        closeCdsFiles(files);
        return 0;
    }

    cdsJoinPath(&files->base, files->dir, files->key);
    files->finalJsa = cdsCacheFile(files, "", ".jsa", "");
    files->finalAot = cdsCacheFile(files, "", ".aot", "");
    files->owner = cdsCacheFile(files, "", ".owner", "");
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
               !platformFileIsOwn(*final)) {
        platformRemoveFile(*final);
        cdsTrace("Removed an archive that is not the user's own", *final);
    } else if (platformGetFileInfo(*final, nullptr, nullptr, nullptr) &&
               !archiveFileIsComplete(*final, magic)) {
        // Foreign: made anew.
        platformRemoveFile(*final);
        cdsTrace("Removed a damaged archive", *final);
    }
    freeCdsIndex(&index);
    // Made after the cleaning, which would take it for another start's.
    char* prefix = privateDirPrefix(files->key);
    files->privateDir = platformMakePrivateTempDir(files->dir, prefix);
    strFree(&prefix);
    if (files->privateDir) {
        cdsJoinPath(&files->tempAot, files->privateDir, "aot.tmp");
        cdsJoinPath(&files->tempAotConfiguration, files->privateDir, "aotconf.tmp");
        cdsJoinPath(&files->tempAotLog, files->privateDir, "aot.log");
        cdsJoinPath(&files->useLog, files->privateDir, "use.log");
    }
    return 1;
}

int openTempArchiveDir(CdsFiles* files) {
    char* tempDir = platformGetTempDir();
    char* prefix = privateDirPrefix(files->key);
    files->tempJsaDir = tempDir ? platformMakePrivateTempDir(tempDir, prefix) : nullptr;
    free(tempDir);
    strFree(&prefix);
    if (!files->tempJsaDir)
        return 0;
    cdsJoinPath(&files->tempJsa, files->tempJsaDir, "archive.jsa");
    return 1;
}

void removePrivateDir(const char* dir) {
    PlatformDirListing* listing = dir ? platformOpenDirListing(dir) : nullptr;
    if (!listing)
        return;
    char* path = nullptr;
    while (const char* name = platformNextDirEntry(listing))
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0)
            platformRemoveFile(cdsJoinPath(&path, dir, name));
    platformCloseDirListing(listing);
    strFree(&path);
    platformRemoveDir(dir);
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
    char** fields[] = {&files->base,       &files->dir,
                       &files->key,        &files->privateDir,
                       &files->finalJsa,   &files->tempJsaDir,
                       &files->tempJsa,    &files->finalAot,
                       &files->tempAot,    &files->tempAotConfiguration,
                       &files->tempAotLog, &files->owner,
                       &files->useLog,     &files->refused,
                       &files->disabled};
    for (char** field : fields)
        strFree(field);
}

int moveArchiveInto(const char* temp, const char* final) {
    if (!platformRestrictFileToUser(temp) || !platformFileIsOwn(temp)) {
        cdsTrace("Not put in the cache: not a file of the user's own", temp);
        return 0;
    }
    // The cache directory may have been removed while the application ran: made again, the
    // user's alone.
    char* dir = nullptr;
    strSet(&dir, final);
    for (char* p = dir ? dir + 1 : nullptr; p && *p; p++) {
        if (*p != platformDirSeparator)
            continue;
        *p = '\0';
        if (!platformGetFileInfo(dir, nullptr, nullptr, nullptr))
            platformMakeOwnDir(dir);
        *p = platformDirSeparator;
    }
    char* last = dir ? strrchr(dir, platformDirSeparator) : nullptr;
    if (last)
        *last = '\0';
    if (!last || !platformMakeOwnDir(dir)) {
        cdsTrace("Not put in the cache: not a directory of the user's own", dir);
        platformRemoveFile(temp);
        strFree(&dir);
        return 0;
    }
    if (!writeArchiveSum(temp, final)) {
        platformRemoveFile(temp);
        strFree(&dir);
        return 0;
    }
    if (platformRenameFile(temp, final)) {
        strFree(&dir);
        return 1;
    }
    // Another file system: copied into a private directory beside the final name, then renamed
    // into place.
    char* copyDir = last ? platformMakePrivateTempDir(dir, "copy.") : nullptr;
    char* copy = nullptr;
    if (copyDir)
        cdsJoinPath(&copy, copyDir, "archive");
    FILE* from = copy ? fopen(temp, "rb") : nullptr;
    FILE* to = from ? fopen(copy, "wb") : nullptr;
    int copied = to != nullptr;
    char chunk[65536];
    size_t got;
    while (copied && (got = fread(chunk, 1, sizeof chunk, from)) > 0)
        copied = fwrite(chunk, 1, got, to) == got;
    copied = copied && !ferror(from);
    if (to)
        copied = fclose(to) == 0 && copied;
    if (from)
        fclose(from);
    // The copy's own time in its checksum file, before it takes the final name.
    int moved = copied && writeArchiveSum(copy, final) && platformRenameFile(copy, final);
    if (!moved)
        removeArchiveSum(final);
    removePrivateDir(copyDir);
    platformRemoveFile(temp);
    free(copyDir);
    strFree(&copy);
    strFree(&dir);
    return moved;
}

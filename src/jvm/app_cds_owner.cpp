#include "jvm/app_cds_owner.h"

#include "platform/platform.h"
#include "support/strings.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// What starts of this key whose process ended left in the temporary directory: their private
// directories (and the archives of older versions, written there directly).
void removeStaleTempArchives(const CdsFiles* files, const char* tempDir) {
    PlatformDirListing* listing = platformOpenDirListing(tempDir);
    if (!listing)
        return;
    size_t keyLength = strlen(files->key);
    char* path = nullptr;
    while (const char* name = platformNextDirEntry(listing)) {
        if (strncmp(name, files->key, keyLength) != 0 || name[keyLength] != '.')
            continue;
        uint32_t pid = cdsProcessOfName(name);
        if (!pid || platformProcessIsAlive(pid))
            continue;
        cdsJoinPath(&path, tempDir, name);
        int isDir = 0;
        if (!platformGetFileInfo(path, nullptr, nullptr, &isDir))
            continue;
        if (isDir && platformMakeOwnDir(path)) {
            removePrivateDir(path);
            cdsTrace("Removed a temporary file of a process that ended", path);
        } else if (!isDir && cdsEndsWith(name, ".jsa.tmp") && platformFileIsOwn(path) &&
                   platformRemoveFile(path)) {
            cdsTrace("Removed a temporary file of a process that ended", path);
        }
    }
    strFree(&path);
    platformCloseDirListing(listing);
}

int hasFreeSpace(const char* dir) {
    uint64_t free = 0;
    if (!platformGetFreeSpace(dir, &free) || free >= cdsFreeSpaceNeeded)
        return 1;
    char text[64];
    snprintf(text, sizeof text, "%" PRIu64 " MiB free in ", free >> 20);
    char* line = nullptr;
    strSet(&line, text);
    strAppend(&line, dir);
    cdsTrace("No archive: too little free space", line);
    strFree(&line);
    return 0;
}
} // namespace

uint32_t cdsOwnerProcess(const char* owner) {
    char text[32];
    cdsReadShortText(owner, text);
    return (uint32_t)strtoul(text, nullptr, 10);
}

int claimCdsFiles(CdsFiles* files) {
    if (!files->privateDir) {
        cdsTrace("No archive: cannot write in the cache directory", files->dir);
        return 0;
    }
    char* tempDir = nullptr;
    strSet(&tempDir, files->tempJsaDir);
    char* last = tempDir ? strrchr(tempDir, platformDirSeparator) : nullptr;
    if (last)
        *last = '\0';
    int enough = hasFreeSpace(files->dir) && (!last || hasFreeSpace(tempDir));
    if (enough && last)
        removeStaleTempArchives(files, tempDir);
    strFree(&tempDir);
    if (!enough)
        return 0;
    char pid[32];
    snprintf(pid, sizeof pid, "%" PRIu32 "\n", platformGetProcessId());
    if (!platformCreateNewFile(files->owner, pid)) {
        cdsTrace("No archive this time: another process is making it", files->owner);
        return 0;
    }
    return 1;
}

void handOverCdsFiles(const CdsFiles* files, uint32_t pid) {
    if (pid == 0) {
        platformRemoveFile(files->owner);
        return;
    }
    // Written beside, then renamed over: a reader never sees half of it.
    char* next = nullptr;
    strSet(&next, files->owner);
    strAppend(&next, ".tmp");
    char text[32];
    snprintf(text, sizeof text, "%" PRIu32 "\n", pid);
    platformRemoveFile(next);
    if (!platformCreateNewFile(next, text) || !platformRenameFile(next, files->owner)) {
        platformRemoveFile(next);
        platformRemoveFile(files->owner);
    }
    strFree(&next);
}

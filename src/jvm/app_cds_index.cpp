#include "jvm/app_cds_index.h"

#include "jvm/app_cds_integrity.h"
#include "jvm/app_cds_log_scan.h"
#include "jvm/app_cds_owner.h"
#include "platform/platform.h"
#include "support/strings.h"

#include <cstdlib>
#include <cstring>

namespace {
// What the JVM prints when its create step has written the whole cache.
const char aotCreatedText[] = "AOTCache creation is complete";

int isDigits(const char* text, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (text[i] < '0' || text[i] > '9')
            return 0;
    return length > 0;
}

// Whether the name is <key>.<anything>.
int isOfKey(const char* name, const char* key) {
    size_t keyLength = strlen(key);
    return strncmp(name, key, keyLength) == 0 && name[keyLength] == '.';
}

CdsIndexEntry* findEntry(CdsIndex* index, const char* name) {
    for (int i = 0; i < index->count; i++)
        if (index->entries[i].name && strcmp(index->entries[i].name, name) == 0)
            return &index->entries[i];
    return nullptr;
}

// A file put in place after the listing.
void addEntry(CdsIndex* index, const char* path, uint64_t size) {
    void* more = realloc(index->entries, sizeof(CdsIndexEntry) * ((size_t)index->count + 1));
    if (!more)
        return;
    index->entries = (CdsIndexEntry*)more;
    CdsIndexEntry* entry = &index->entries[index->count];
    memset(entry, 0, sizeof *entry);
    const char* name = strrchr(path, platformDirSeparator);
    strSet(&entry->name, name ? name + 1 : path);
    entry->size = size;
    if (entry->name)
        index->count++;
}

// Removes the entry's file, or the private directory of a start; 1 when it was removed, with
// its path in *path.
int removeEntry(const CdsFiles* files, CdsIndexEntry* entry, char** path) {
    if (!entry->name)
        return 0;
    cdsJoinPath(path, files->dir, entry->name);
    if (entry->isDir) {
        if (!cdsProcessOfName(entry->name))
            return 0;
        removePrivateDir(*path);
        if (platformGetFileInfo(*path, nullptr, nullptr, nullptr))
            return 0;
    } else if (!platformRemoveFile(*path)) {
        return 0;
    }
    strFree(&entry->name);
    return 1;
}

} // namespace

void listCdsIndex(CdsIndex* index, const char* dir) {
    memset(index, 0, sizeof *index);
    PlatformDirListing* listing = platformOpenDirListing(dir);
    if (!listing)
        return;
    int capacity = 0;
    char* path = nullptr;
    while (const char* name = platformNextDirEntry(listing)) {
        if (name[0] == '.')
            continue;
        if (index->count == capacity) {
            int grown = capacity ? capacity * 2 : 32;
            void* more = realloc(index->entries, sizeof(CdsIndexEntry) * (size_t)grown);
            if (!more)
                break;
            index->entries = (CdsIndexEntry*)more;
            capacity = grown;
        }
        CdsIndexEntry* entry = &index->entries[index->count];
        memset(entry, 0, sizeof *entry);
        entry->isDir = 1;
        cdsJoinPath(&path, dir, name);
        if (!platformGetFileInfo(path, &entry->size, &entry->modified, &entry->isDir))
            continue;
        strSet(&entry->name, name);
        if (entry->name)
            index->count++;
    }
    strFree(&path);
    platformCloseDirListing(listing);
}

void freeCdsIndex(CdsIndex* index) {
    for (int i = 0; i < index->count; i++)
        strFree(&index->entries[i].name);
    free(index->entries);
    memset(index, 0, sizeof *index);
}

void removeStaleFiles(const CdsFiles* files, CdsIndex* index) {
    const char* dash = strchr(files->key, '-');
    size_t placeLength = dash ? (size_t)(dash - files->key) + 1 : 0;
    int ownerAlive = platformProcessIsAlive(cdsOwnerProcess(files->owner));
    if (!ownerAlive && platformRemoveFile(files->owner)) {
        cdsTrace("Removed the owner file of a process that ended", files->owner);
        const char* name = strrchr(files->owner, platformDirSeparator);
        if (CdsIndexEntry* entry = findEntry(index, name ? name + 1 : files->owner))
            strFree(&entry->name);
    }
    char* path = nullptr;
    for (int i = 0; i < index->count; i++) {
        CdsIndexEntry* entry = &index->entries[i];
        const char* name = entry->name;
        if (!name)
            continue;
        int samePlace = placeLength && strncmp(name, files->key, placeLength) == 0;
        int sameKey = isOfKey(name, files->key);
        const char* why = nullptr;
        if (samePlace && !sameKey) {
            why = "Removed older archive file";
        } else if (sameKey &&
                   (entry->isDir || cdsEndsWith(name, ".tmp") || cdsEndsWith(name, ".log"))) {
            uint32_t pid = cdsProcessOfName(name);
            if (pid != platformGetProcessId() && !platformProcessIsAlive(pid) && !ownerAlive)
                why = "Removed a temporary file of a process that ended";
        }
        if (why && removeEntry(files, entry, &path))
            cdsTrace(why, path);
    }
    strFree(&path);
}

void keepWithinBound(const CdsFiles* files, CdsIndex* index) {
    struct KeyUse {
        char key[40];
        int64_t newest;
        uint64_t size;
    };
    KeyUse keys[64];
    int count = 0;
    uint64_t total = 0;
    for (int i = 0; i < index->count; i++) {
        const CdsIndexEntry* entry = &index->entries[i];
        if (!entry->name || entry->isDir)
            continue;
        total += entry->size;
        size_t keyLength = strcspn(entry->name, ".");
        if (keyLength >= sizeof keys[0].key)
            continue;
        int k = 0;
        while (k < count && (strlen(keys[k].key) != keyLength ||
                             strncmp(keys[k].key, entry->name, keyLength) != 0))
            k++;
        if (k == count) {
            if (count == (int)(sizeof keys / sizeof keys[0]))
                continue;
            memcpy(keys[k].key, entry->name, keyLength);
            keys[k].key[keyLength] = '\0';
            keys[k].newest = entry->modified;
            keys[k].size = 0;
            count++;
        }
        keys[k].size += entry->size;
        if (entry->modified > keys[k].newest)
            keys[k].newest = entry->modified;
    }
    char* path = nullptr;
    while (total > cdsCacheBound) {
        int oldest = -1;
        for (int k = 0; k < count; k++)
            if (keys[k].size && strcmp(keys[k].key, files->key) != 0 &&
                (oldest < 0 || keys[k].newest < keys[oldest].newest))
                oldest = k;
        if (oldest < 0)
            break;
        for (int i = 0; i < index->count; i++)
            if (index->entries[i].name && isOfKey(index->entries[i].name, keys[oldest].key) &&
                removeEntry(files, &index->entries[i], &path))
                cdsTrace("Removed an older key past the cache's bound", path);
        total -= keys[oldest].size < total ? keys[oldest].size : total;
        keys[oldest].size = 0;
    }
    strFree(&path);
}

char* findSizedArchive(const CdsFiles* files, CdsIndex* index, const char* kind, uint32_t magic) {
    size_t keyLength = strlen(files->key);
    size_t kindLength = strlen(kind);
    char* found = nullptr;
    char* path = nullptr;
    for (int i = 0; i < index->count; i++) {
        CdsIndexEntry* entry = &index->entries[i];
        const char* name = entry->name;
        size_t length = name ? strlen(name) : 0;
        if (length <= keyLength + 1 + kindLength || !isOfKey(name, files->key) ||
            strcmp(name + length - kindLength, kind) != 0 ||
            !isDigits(name + keyLength + 1, length - keyLength - 1 - kindLength))
            continue;
        cdsJoinPath(&path, files->dir, name);
        uint64_t recorded = strtoull(name + keyLength + 1, nullptr, 10);
        uint64_t size = 0;
        if (!platformFileIsOwn(path)) {
            // Another user's, or one that others may change: never handed to the VM.
            platformRemoveFile(path);
            removeArchiveSum(path);
            strFree(&entry->name);
            cdsTrace("Removed an archive that is not the user's own", path);
        } else if (!found && platformGetFileInfo(path, &size, nullptr, nullptr) &&
                   size == recorded && archiveFileIsComplete(path, magic) &&
                   archiveSumMatches(path)) {
            strSet(&found, path);
        } else {
            platformRemoveFile(path);
            removeArchiveSum(path);
            strFree(&entry->name);
            cdsTrace("Removed a damaged archive", path);
        }
    }
    strFree(&path);
    return found;
}

int collectAotCache(CdsFiles* files, CdsIndex* index) {
    if (archiveFileIsComplete(files->finalAot, staticArchiveMagic))
        return 1;
    // aot.log beside aot.tmp in a start's private directory, from a creation started at exit.
    char* dir = nullptr;
    char* log = nullptr;
    char* temp = nullptr;
    int collected = 0;
    for (int i = 0; i < index->count; i++) {
        CdsIndexEntry* entry = &index->entries[i];
        if (!entry->name || !entry->isDir || !isOfKey(entry->name, files->key) ||
            !cdsProcessOfName(entry->name))
            continue;
        cdsJoinPath(&dir, files->dir, entry->name);
        cdsJoinPath(&log, dir, "aot.log");
        if (!fileHoldsText(log, aotCreatedText))
            continue;
        cdsJoinPath(&temp, dir, "aot.tmp");
        uint64_t size = 0;
        // The creation made it under the user's umask.
        if (!collected && platformRestrictFileToUser(temp) && platformFileIsOwn(temp) &&
            archiveFileIsComplete(temp, staticArchiveMagic) &&
            platformGetFileInfo(temp, &size, nullptr, nullptr)) {
            char* final = sizedArchivePath(files->base, size, ".aot");
            if (final && platformRenameFile(temp, final)) {
                collected = 1;
                strSet(&files->finalAot, final);
                writeArchiveSum(final);
                cdsTrace("AOT cache created", final);
                handOverCdsFiles(files, 0);
                addEntry(index, final, size);
                entry = &index->entries[i]; // the entries may have moved
            }
            strFree(&final);
        }
        removePrivateDir(dir);
        strFree(&entry->name);
    }
    strFree(&temp);
    strFree(&log);
    strFree(&dir);
    return collected;
}

#include "jvm/app_cds_index.h"

#include "jvm/app_cds_integrity.h"
#include "jvm/app_cds_key.h"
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

// Whether the start's private directory holds a cache that its creation finished.
int holdsFinishedCreation(const CdsFiles* files, const char* name) {
    char* dir = nullptr;
    char* log = nullptr;
    cdsJoinPath(&dir, files->dir, name);
    int finished = fileHoldsText(cdsJoinPath(&log, dir, "aot.log"), aotCreatedText);
    strFree(&log);
    strFree(&dir);
    return finished;
}

// Whether the process named in the owner file of the key that the name starts with runs.
int ownerOfKeyIsAlive(const CdsFiles* files, const char* name) {
    char* owner = nullptr;
    cdsJoinPath(&owner, files->dir, name);
    char* dot = owner ? strchr(owner + strlen(files->dir) + 1, '.') : nullptr;
    if (dot)
        *dot = '\0';
    strAppend(&owner, ".owner");
    int alive = platformProcessIsAlive(cdsOwnerProcess(owner));
    strFree(&owner);
    return alive;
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
    size_t placeLength = cdsKeyPartsLength(files->key, 1);
    size_t classesLength = cdsKeyPartsLength(files->key, 2);
    int ownerAlive = platformProcessIsAlive(cdsOwnerProcess(files->owner));
    if (!ownerAlive && platformRemoveFile(files->owner)) {
        cdsTrace("Removed the owner file of a process that ended", files->owner);
        const char* name = strrchr(files->owner, platformDirSeparator);
        if (CdsIndexEntry* entry = findEntry(index, name ? name + 1 : files->owner))
            strFree(&entry->name);
    }
    char* path = nullptr;
    int died = 0;
    for (int i = 0; i < index->count; i++) {
        CdsIndexEntry* entry = &index->entries[i];
        const char* name = entry->name;
        if (!name)
            continue;
        int samePlace = placeLength && strncmp(name, files->key, placeLength) == 0;
        int sameClasses = classesLength && strncmp(name, files->key, classesLength) == 0;
        int sameKey = isOfKey(name, files->key);
        uint32_t pid = cdsProcessOfName(name);
        const char* why = nullptr;
        if (entry->isDir || cdsEndsWith(name, ".tmp") || cdsEndsWith(name, ".log")) {
            // A start's own files, of any key: only once it has ended, and the key's creation too
            // (a finished creation waits for its key's next start).
            if (pid && pid != platformGetProcessId() && !platformProcessIsAlive(pid) &&
                !(sameKey ? ownerAlive : ownerOfKeyIsAlive(files, name)) &&
                !(entry->isDir && holdsFinishedCreation(files, name)))
                why = "Removed a temporary file of a process that ended";
        } else if (samePlace && !sameClasses) {
            // The class path has changed since: such a key is never used again. (Keys that
            // differ in their options alone are another option set's, and stay.)
            if (!cdsEndsWith(name, ".owner") || !ownerOfKeyIsAlive(files, name))
                why = "Removed older archive file";
        }
        // A start of this key that ended without reading its mapping log at exit died with the
        // archive mapped (a crash, an abort): the archive may be what killed it.
        if (why && sameKey && entry->isDir && !died) {
            char* dir = nullptr;
            cdsJoinPath(&dir, files->dir, name);
            died =
                platformGetFileInfo(cdsJoinPath(&path, dir, "use.log"), nullptr, nullptr, nullptr);
            strFree(&dir);
        }
        if (why && removeEntry(files, entry, &path))
            cdsTrace(why, path);
    }
    for (int i = 0; died && i < index->count; i++) {
        CdsIndexEntry* entry = &index->entries[i];
        if (entry->name && !entry->isDir && isOfKey(entry->name, files->key) &&
            (cdsEndsWith(entry->name, ".jsa") || cdsEndsWith(entry->name, ".aot"))) {
            refuseCdsArchive(files->base, cdsJoinPath(&path, files->dir, entry->name),
                             "A start died while the archive was mapped");
            strFree(&entry->name);
        }
    }
    strFree(&path);
}

void keepWithinBound(const CdsFiles* files, CdsIndex* index) {
    struct KeyUse {
        char key[cdsKeySize];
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
    // Another key's finished creation waits for that key's next start (removeStaleFiles
    // leaves it).
    char* dir = nullptr;
    char* log = nullptr;
    char* temp = nullptr;
    int collected = 0;
    for (int i = 0; i < index->count; i++) {
        CdsIndexEntry* entry = &index->entries[i];
        // Of this key alone: two keys' starts at once would race for another's.
        if (!entry->name || !entry->isDir || !cdsProcessOfName(entry->name) ||
            !isOfKey(entry->name, files->key))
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
            if (final && writeArchiveSum(temp, final) && platformRenameFile(temp, final)) {
                cdsTrace("AOT cache created", final);
                collected = 1;
                strSet(&files->finalAot, final);
                handOverCdsFiles(files, 0);
                addEntry(index, final, size);
                entry = &index->entries[i]; // the entries may have moved
            } else if (final && !platformGetFileInfo(final, nullptr, nullptr, nullptr)) {
                // (Unless another start of this key has just put the same one in place.)
                removeArchiveSum(final);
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

#include "jvm/app_cds_files.h"

#include "jvm/runtime_release.h"
#include "platform/platform.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/little_endian.h"
#include "support/log.h"
#include "support/strings.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const uint32_t dynamicArchiveMagic = 0xf00baba8;
const uint32_t staticArchiveMagic = 0xf00baba2;
const uint32_t aotConfigurationMagic = 0xcafea07c;
const uint64_t cdsCacheBound = 256ULL << 20;
const uint64_t cdsFreeSpaceNeeded = 128ULL << 20;

void cdsTrace(const char* label, const char* text) {
    if (isLogEnabled("appCds"))
        logString(label, text);
}

namespace {
// What the JVM prints when its create step has written the whole cache.
const char aotCreatedText[] = "AOTCache creation is complete";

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

int startsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

int endsWith(const char* text, const char* suffix) {
    size_t n = strlen(text);
    size_t s = strlen(suffix);
    return n >= s && strcmp(text + n - s, suffix) == 0;
}

// -Xmx<size>: past about 32 GiB the VM uses no compressed references, and the archive made
// for a smaller heap does not map.
int isLargeHeap(const char* option) {
    char* end = nullptr;
    unsigned long long size = strtoull(option + 4, &end, 10);
    int shift = 0;
    switch (end ? *end : 0) {
    case 't':
    case 'T':
        shift = 40;
        break;
    case 'g':
    case 'G':
        shift = 30;
        break;
    case 'm':
    case 'M':
        shift = 20;
        break;
    case 'k':
    case 'K':
        shift = 10;
        break;
    default:
        break;
    }
    const unsigned long long limit = 31ULL << 30;
    return shift ? size >= (limit >> shift) : size >= limit;
}

// Agents change which classes load and how: part of the key, not of the creation.
int isAgentOption(const char* option) {
    return startsWith(option, "-javaagent:") || startsWith(option, "-agentlib:") ||
           startsWith(option, "-agentpath:");
}

// The VM options that decide whether an archive maps, in the key.
uint64_t hashShapeOptions(uint64_t hash, const StringList* options) {
    for (int i = 0; options && i < options->count; i++) {
        const char* option = options->items[i];
        if (!option || startsWith(option, "-Djava.class.path="))
            continue;
        if (startsWith(option, "-Xmx"))
            hash = hashText(hash, isLargeHeap(option) ? "-Xmx:large" : "-Xmx:small");
        else if (isArchiveShapeOption(option) || isAgentOption(option))
            hash = hashText(hash, option);
    }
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

// The process id in <key>.<pid>.<rest>, 0 when the name has none.
uint32_t processOfName(const char* name) {
    const char* dot = strchr(name, '.');
    if (!dot || dot[1] < '0' || dot[1] > '9')
        return 0;
    char* end = nullptr;
    unsigned long pid = strtoul(dot + 1, &end, 10);
    return end && *end == '.' ? (uint32_t)pid : 0;
}

// The first bytes of a small file of ours (an owner's process id, a checksum) as text; the
// number of bytes read, 0 when the file is missing or empty.
size_t readShortText(const char* path, char (&text)[32]) {
    text[0] = '\0';
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    size_t got = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[got] = '\0';
    return got;
}

// The process named in an owner file, 0 when there is none.
uint32_t ownerProcess(const char* owner) {
    char text[32];
    readShortText(owner, text);
    return (uint32_t)strtoul(text, nullptr, 10);
}

int ownerIsAlive(const char* owner) {
    return platformProcessIsAlive(ownerProcess(owner));
}

// The files of other keys of this place (a runtime or class path that is gone), the
// temporaries of processes that ended (a creation that failed or was killed), and an owner
// file whose process ended.
void removeStaleFiles(const CdsFiles* files) {
    PlatformDirListing* listing = platformOpenDirListing(files->dir);
    if (!listing)
        return;
    const char* dash = strchr(files->key, '-');
    size_t placeLength = dash ? (size_t)(dash - files->key) + 1 : 0;
    size_t keyLength = strlen(files->key);
    int ownerAlive = ownerIsAlive(files->owner);
    if (!ownerAlive && platformRemoveFile(files->owner))
        cdsTrace("Removed the owner file of a process that ended", files->owner);
    char* path = nullptr;
    while (const char* name = platformNextDirEntry(listing)) {
        if (name[0] == '.')
            continue;
        int samePlace = placeLength && strncmp(name, files->key, placeLength) == 0;
        int sameKey = strncmp(name, files->key, keyLength) == 0 && name[keyLength] == '.';
        const char* why = nullptr;
        if (samePlace && !sameKey) {
            why = "Removed older archive file";
        } else if (sameKey && (endsWith(name, ".tmp") || endsWith(name, ".log"))) {
            uint32_t pid = processOfName(name);
            if (pid != platformGetProcessId() && !platformProcessIsAlive(pid) && !ownerAlive)
                why = "Removed a temporary file of a process that ended";
        }
        if (!why)
            continue;
        joinPath(&path, files->dir, name);
        int isDir = 1;
        if (platformGetFileInfo(path, nullptr, nullptr, &isDir) && !isDir &&
            platformRemoveFile(path))
            cdsTrace(why, path);
    }
    strFree(&path);
    platformCloseDirListing(listing);
}

struct KeyUse {
    char key[40];
    int64_t newest;
    uint64_t size;
};

// The cache's size bound: whole keys, oldest first, never this one.
void keepWithinBound(const CdsFiles* files) {
    KeyUse keys[64];
    int count = 0;
    uint64_t total = 0;
    char* path = nullptr;
    PlatformDirListing* listing = platformOpenDirListing(files->dir);
    while (const char* name = listing ? platformNextDirEntry(listing) : nullptr) {
        if (name[0] == '.')
            continue;
        joinPath(&path, files->dir, name);
        uint64_t size = 0;
        int64_t modified = 0;
        int isDir = 1;
        if (!platformGetFileInfo(path, &size, &modified, &isDir) || isDir)
            continue;
        total += size;
        size_t keyLength = strcspn(name, ".");
        if (keyLength >= sizeof keys[0].key)
            continue;
        int k = 0;
        while (k < count &&
               (strlen(keys[k].key) != keyLength || strncmp(keys[k].key, name, keyLength) != 0))
            k++;
        if (k == count) {
            if (count == (int)(sizeof keys / sizeof keys[0]))
                continue;
            memcpy(keys[k].key, name, keyLength);
            keys[k].key[keyLength] = '\0';
            keys[k].newest = modified;
            keys[k].size = 0;
            count++;
        }
        keys[k].size += size;
        if (modified > keys[k].newest)
            keys[k].newest = modified;
    }
    if (listing)
        platformCloseDirListing(listing);
    while (total > cdsCacheBound) {
        int oldest = -1;
        for (int k = 0; k < count; k++)
            if (keys[k].size && strcmp(keys[k].key, files->key) != 0 &&
                (oldest < 0 || keys[k].newest < keys[oldest].newest))
                oldest = k;
        if (oldest < 0)
            break;
        listing = platformOpenDirListing(files->dir);
        while (const char* name = listing ? platformNextDirEntry(listing) : nullptr) {
            size_t keyLength = strlen(keys[oldest].key);
            if (strncmp(name, keys[oldest].key, keyLength) == 0 && name[keyLength] == '.' &&
                platformRemoveFile(joinPath(&path, files->dir, name)))
                cdsTrace("Removed an older key past the cache's bound", path);
        }
        if (listing)
            platformCloseDirListing(listing);
        total -= keys[oldest].size < total ? keys[oldest].size : total;
        keys[oldest].size = 0;
    }
    strFree(&path);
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

// Which of the texts the file holds, bit i for texts[i] (at most 32): the whole file, read
// once in pieces, since a create step with a long log writes its result last.
uint32_t fileTextsFound(const char* path, const char* const* texts, int count) {
    FILE* file = fopen(path, "rb");
    if (!file)
        return 0;
    count = count < 32 ? count : 32;
    size_t lengths[32];
    size_t longest = 1;
    for (int t = 0; t < count; t++) {
        lengths[t] = strlen(texts[t]);
        longest = lengths[t] > longest ? lengths[t] : longest;
    }
    char buffer[16384];
    size_t kept = 0;
    uint32_t found = 0;
    for (;;) {
        size_t got = fread(buffer + kept, 1, sizeof buffer - 1 - kept, file);
        if (got == 0)
            break;
        size_t filled = kept + got;
        for (int t = 0; t < count; t++)
            for (size_t i = 0; !(found & (1u << t)) && i + lengths[t] <= filled; i++)
                if (memcmp(buffer + i, texts[t], lengths[t]) == 0)
                    found |= 1u << t;
        // The end of this piece may hold the start of a text.
        kept = filled < longest ? filled : longest - 1;
        memmove(buffer, buffer + filled - kept, kept);
    }
    fclose(file);
    return found;
}

int fileHoldsText(const char* path, const char* text) {
    return fileTextsFound(path, &text, 1) != 0;
}

int isDigits(const char* text, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (text[i] < '0' || text[i] > '9')
            return 0;
    return length > 0;
}

// The archive's checksum, 8 bytes at a time: a damaged archive can crash the VM that maps it
// (JDK 17), and the VM's own check (-XX:+VerifySharedSpaces) costs far more, as it covers the
// runtime's base archive too.
int checksumFile(const char* path, uint64_t* sum) {
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    // Four lanes, so that the multiplications overlap.
    uint64_t lanes[4] = {fnvOffset, fnvOffset + 1, fnvOffset + 2, fnvOffset + 3};
    uint64_t words[8192];
    uint64_t tail = fnvOffset;
    size_t got;
    while ((got = fread(words, 1, sizeof words, file)) > 0) {
        size_t count = got / sizeof words[0];
        for (size_t i = 0; i < count; i++)
            lanes[i & 3] = (lanes[i & 3] ^ words[i]) * fnvPrime;
        tail = fnv1a(tail, (const char*)words + count * sizeof words[0], got % sizeof words[0]);
    }
    int ok = !ferror(file);
    fclose(file);
    *sum = fnv1a(tail, lanes, sizeof lanes);
    return ok;
}

char* sumPath(const char* archive) {
    char* path = nullptr;
    strSet(&path, archive);
    return strAppend(&path, ".sum");
}

int checksumMatches(const char* archive) {
    char* path = sumPath(archive);
    char text[32];
    size_t got = readShortText(path, text);
    strFree(&path);
    uint64_t sum = 0;
    return got > 0 && checksumFile(archive, &sum) && strtoull(text, nullptr, 16) == sum;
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
            archiveFileIsComplete(path, magic) && checksumMatches(path)) {
            strSet(&found, path);
        } else {
            platformRemoveFile(path);
            removeArchiveSum(path);
            cdsTrace("Removed a damaged archive", path);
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
    return got == sizeof head && readLe32(head) == magic;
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
    uint64_t place = fnvOffset;
    char* releaseFile = runtimeReleaseFile(jreHome);
    int identified = hashFile(&place, releaseFile);
    strFree(&releaseFile);
    if (!identified || !progEndName) {
        cdsTrace("No archive: the runtime has no release file", jreHome);
        return 0;
    }
    place = hashText(place, jreHome);
    place = hashText(place, progBaseDir);
    uint64_t content = hashText(fnvOffset, classPath);
    content = hashJars(content, classPath);
    content = hashShapeOptions(content, options);
    char key[40];
    snprintf(key, sizeof key, "%016" PRIx64 "-%016" PRIx64, place, content);
    strSet(&files->key, key);
    cdsTrace("Archive key", key);

    char* root = platformGetUserCacheDir();
    if (!root) {
        cdsTrace("No archive: no per-user cache directory", "");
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
        cdsTrace("No archive: cannot make the cache directory", files->dir);
        closeCdsFiles(files);
        return 0;
    }

    char middle[32];
    snprintf(middle, sizeof middle, ".%" PRIu32, platformGetProcessId());
    joinPath(&files->base, files->dir, files->key);
    files->finalJsa = cacheFile(files, "", ".jsa", "");
    // The dynamic archive is written by the VM at exit, which ends the process with 1 when it
    // cannot: in the temporary directory, not in a cache that may be gone by then.
    char* tempDir = platformGetTempDir();
    char* tempName = nullptr;
    strSet(&tempName, files->key);
    strAppend(&tempName, middle);
    strAppend(&tempName, ".jsa.tmp");
    if (tempDir)
        joinPath(&files->tempJsa, tempDir, tempName);
    else
        files->tempJsa = cacheFile(files, middle, ".jsa", ".tmp");
    free(tempDir);
    strFree(&tempName);
    files->finalAot = cacheFile(files, "", ".aot", "");
    files->tempAot = cacheFile(files, middle, ".aot", ".tmp");
    files->tempAotConfiguration = cacheFile(files, middle, ".aotconf", ".tmp");
    files->tempAotLog = cacheFile(files, middle, ".aot", ".log");
    files->owner = cacheFile(files, "", ".owner", "");
    files->useLog = cacheFile(files, middle, ".use", ".log");
    files->refused = cacheFile(files, "", ".refused", "");
    files->disabled = cacheFile(files, "", ".off", "");
    cdsTrace("Archive directory", files->dir);

    int isAot = strcmp(kind, ".aot") == 0;
    // A creation that has finished, before its temporaries count as stale.
    if (isAot)
        collectAotCache(files);
    removeStaleFiles(files);
    keepWithinBound(files);
    if (platformGetFileInfo(files->disabled, nullptr, nullptr, nullptr)) {
        cdsTrace("No archive: the VM did not map this key's archive, nor the one made anew",
                 files->disabled);
        closeCdsFiles(files);
        return 0;
    }
    char** final = isAot ? &files->finalAot : &files->finalJsa;
    uint32_t magic = isAot ? staticArchiveMagic : dynamicArchiveMagic;
    if (sized) {
        strFree(final);
        *final = findSizedArchive(files, kind, magic);
    } else if (platformGetFileInfo(*final, nullptr, nullptr, nullptr) &&
               !archiveFileIsComplete(*final, magic)) {
        // Foreign: made anew.
        platformRemoveFile(*final);
        cdsTrace("Removed a damaged archive", *final);
    }
    return 1;
}

namespace {
// The temporary dynamic archives of this key in the temporary directory whose process ended.
void removeStaleTempArchives(const CdsFiles* files, const char* tempDir) {
    PlatformDirListing* listing = platformOpenDirListing(tempDir);
    if (!listing)
        return;
    size_t keyLength = strlen(files->key);
    char* path = nullptr;
    while (const char* name = platformNextDirEntry(listing)) {
        if (strncmp(name, files->key, keyLength) != 0 || name[keyLength] != '.' ||
            !endsWith(name, ".jsa.tmp"))
            continue;
        uint32_t pid = processOfName(name);
        if (pid && !platformProcessIsAlive(pid) &&
            platformRemoveFile(joinPath(&path, tempDir, name)))
            cdsTrace("Removed a temporary file of a process that ended", path);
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

int claimCdsFiles(CdsFiles* files) {
    char* tempDir = nullptr;
    strSet(&tempDir, files->tempJsa);
    char* last = tempDir ? strrchr(tempDir, platformDirSeparator) : nullptr;
    if (last)
        *last = '\0';
    int enough = hasFreeSpace(files->dir) && (!last || hasFreeSpace(tempDir));
    if (enough && last && strcmp(tempDir, files->dir) != 0)
        removeStaleTempArchives(files, tempDir);
    strFree(&tempDir);
    if (!enough)
        return 0;
    if (!canWriteIn(files)) {
        cdsTrace("No archive: cannot write in the cache directory", files->dir);
        return 0;
    }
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

void checkCdsMapping(const char* base, const char* useLog, const char* archive,
                     const char* marker) {
    // Each region's checksum is verified as it is mapped: the last one mapped, and none
    // refused. A VM that finds the class path changed checks it after mapping, and then
    // unmaps the regions it had mapped (a bitmap region is unmapped in any case).
    const char* const texts[] = {marker, "verification failed",
                                 "UseSharedSpaces: ", "Unmapping region #0", "Unmapping region #1"};
    int mapped = fileTextsFound(useLog, texts, 5) == 1; // the marker, and none of the others
    platformRemoveFile(useLog);
    if (mapped)
        return;
    char* refused = nullptr;
    strSet(&refused, base);
    strAppend(&refused, ".refused");
    if (platformGetFileInfo(refused, nullptr, nullptr, nullptr)) {
        char* disabled = nullptr;
        strSet(&disabled, base);
        strAppend(&disabled, ".off");
        platformCreateNewFile(disabled, "");
        cdsTrace("The VM did not map the archive made anew either: no archive for this key",
                 archive);
        strFree(&disabled);
    } else {
        platformCreateNewFile(refused, "");
        cdsTrace("The VM did not map the archive: it is made anew once", archive);
    }
    platformRemoveFile(archive);
    removeArchiveSum(archive);
    strFree(&refused);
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
                writeArchiveSum(final);
                cdsTrace("AOT cache created", final);
                handOverCdsFiles(files, 0);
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

int isArchiveShapeOption(const char* option) {
    static const char* const prefixes[] = {"-Djava.class.path=",
                                           "-Xmx",
                                           "-XX:+UseCompressedOops",
                                           "-XX:-UseCompressedOops",
                                           "-XX:+UseCompressedClassPointers",
                                           "-XX:-UseCompressedClassPointers",
                                           "-XX:+UseCompactObjectHeaders",
                                           "-XX:-UseCompactObjectHeaders",
                                           "-XX:ObjectAlignmentInBytes=",
                                           "-XX:+UnlockExperimentalVMOptions",
                                           "-XX:+UnlockDiagnosticVMOptions",
                                           "--add-modules",
                                           "--limit-modules",
                                           "--module-path",
                                           "--upgrade-module-path",
                                           "--add-exports",
                                           "--add-opens",
                                           "--add-reads",
                                           "--enable-native-access",
                                           "--enable-preview",
                                           "-Djdk.module."};
    // The other ways to the heap's size, and so to whether object pointers are compressed.
    static const char* const heapPrefixes[] = {
        "-XX:MaxHeapSize=",      "-XX:MaxRAM=",         "-XX:MaxRAMPercentage=",
        "-XX:MinRAMPercentage=", "-XX:MaxRAMFraction=", "-XX:MinRAMFraction="};
    if (!option)
        return 0;
    for (const char* prefix : prefixes)
        if (startsWith(option, prefix))
            return 1;
    for (const char* prefix : heapPrefixes)
        if (startsWith(option, prefix))
            return 1;
    // The collector: -XX:+UseG1GC, -XX:+UseParallelGC, ...
    return (startsWith(option, "-XX:+Use") || startsWith(option, "-XX:-Use")) &&
           endsWith(option, "GC");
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

int writeArchiveSum(const char* archive) {
    uint64_t sum = 0;
    char* path = sumPath(archive);
    char text[32];
    int written = 0;
    if (path && checksumFile(archive, &sum)) {
        snprintf(text, sizeof text, "%016" PRIx64 "\n", sum);
        platformRemoveFile(path);
        written = platformCreateNewFile(path, text);
    }
    strFree(&path);
    return written;
}

void removeArchiveSum(const char* archive) {
    char* path = sumPath(archive);
    platformRemoveFile(path);
    strFree(&path);
}

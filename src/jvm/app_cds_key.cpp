#include "jvm/app_cds_key.h"

#include "jvm/app_cds_files.h"
#include "jvm/runtime_release.h"
#include "platform/platform.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/hash.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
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
    return cdsStartsWith(option, "-javaagent:") || cdsStartsWith(option, "-agentlib:") ||
           cdsStartsWith(option, "-agentpath:");
}

// The VM options that decide whether an archive maps, in the key.
uint64_t hashShapeOptions(uint64_t hash, const StringList* options) {
    for (int i = 0; options && i < options->count; i++) {
        const char* option = options->items[i];
        if (!option || cdsStartsWith(option, "-Djava.class.path="))
            continue;
        if (cdsStartsWith(option, "-Xmx"))
            hash = hashText(hash, isLargeHeap(option) ? "-Xmx:large" : "-Xmx:small");
        else if (isArchiveShapeOption(option) || isAgentOption(option))
            hash = hashText(hash, option);
    }
    return hash;
}
} // namespace

char* cdsKey(const char* jreHome, const char* classPath, const StringList* options) {
    uint64_t place = fnv1aOffset;
    char* releaseFile = runtimeReleaseFile(jreHome);
    int identified = hashFile(&place, releaseFile);
    strFree(&releaseFile);
    if (!identified || !progEndName) {
        cdsTrace("No archive: the runtime has no release file", jreHome);
        return nullptr;
    }
    place = hashText(place, jreHome);
    place = hashText(place, progBaseDir);
    uint64_t classes = hashJars(hashText(fnv1aOffset, classPath), classPath);
    uint64_t shape = hashShapeOptions(fnv1aOffset, options);
    char key[cdsKeySize];
    snprintf(key, sizeof key, "%016" PRIx64 "-%016" PRIx64 "-%016" PRIx64, place, classes, shape);
    char* copy = nullptr;
    return strSet(&copy, key);
}

size_t cdsKeyPartsLength(const char* key, int parts) {
    const char* at = key;
    for (int i = 0; i < parts; i++) {
        at = at ? strchr(at, '-') : nullptr;
        if (!at)
            return 0;
        at++;
    }
    return (size_t)(at - key);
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
        if (cdsStartsWith(option, prefix))
            return 1;
    for (const char* prefix : heapPrefixes)
        if (cdsStartsWith(option, prefix))
            return 1;
    // The collector: -XX:+UseG1GC, -XX:+UseParallelGC, ...
    return (cdsStartsWith(option, "-XX:+Use") || cdsStartsWith(option, "-XX:-Use")) &&
           cdsEndsWith(option, "GC");
}

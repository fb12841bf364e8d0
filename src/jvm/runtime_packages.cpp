// The image's index: a header, a hash table (redirect, then location offsets), the locations
// (attribute streams) and the strings. Each package has a resource "/packages/<name>" whose
// content pairs an "empty" flag with the name of every module that has the package's
// directory; the module holds the package when the flag is 0. Every field is in the byte order
// of the machine that made the image, which the magic number shows.
#include "jvm/runtime_packages.h"

#include "platform/platform.h"
#include "support/little_endian.h"
#include "support/strings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

struct RuntimePackages {
    PlatformReadFile* file;
    uint8_t* index;
    uint32_t tableLength;
    uint32_t locationsSize;
    uint32_t stringsSize;
    uint64_t indexEnd;
};

namespace {
const uint32_t imageMagic = 0xCAFEDADA;
const size_t headerSize = 28;
// A full JDK's index is about 1.5 MiB.
const uint64_t maxIndexSize = 64u * 1024 * 1024;
const uint32_t hashMultiplier = 0x01000193;

enum {
    attributeEnd,
    attributeModule,
    attributeParent,
    attributeBase,
    attributeExtension,
    attributeOffset,
    attributeCompressed,
    attributeUncompressed,
    attributeCount
};

uint32_t hashName(const char* name, uint32_t seed) {
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
        seed = (seed * hashMultiplier) ^ *p;
    return seed & 0x7FFFFFFF;
}

const uint8_t* redirectTable(const RuntimePackages* p) {
    return p->index;
}
const uint8_t* offsetTable(const RuntimePackages* p) {
    return p->index + 4 * (uint64_t)p->tableLength;
}
const uint8_t* locations(const RuntimePackages* p) {
    return p->index + 8 * (uint64_t)p->tableLength;
}
const char* strings(const RuntimePackages* p) {
    return (const char*)locations(p) + p->locationsSize;
}

// The string at the offset, when it ends within the strings.
const char* stringAt(const RuntimePackages* p, uint64_t offset) {
    if (offset >= p->stringsSize || !memchr(strings(p) + offset, '\0', p->stringsSize - offset))
        return nullptr;
    return strings(p) + offset;
}

bool readLocation(const RuntimePackages* p, uint32_t offset, uint64_t* attributes) {
    memset(attributes, 0, sizeof(uint64_t) * attributeCount);
    const uint8_t* at = locations(p) + offset;
    const uint8_t* end = locations(p) + p->locationsSize;
    if (offset >= p->locationsSize)
        return false;
    while (at < end && *at >> 3 != attributeEnd) {
        unsigned kind = *at >> 3;
        unsigned length = (*at & 7) + 1;
        if (kind >= attributeCount || (size_t)(end - at) < 1 + length)
            return false;
        uint64_t value = 0;
        for (unsigned i = 1; i <= length; i++)
            value = value << 8 | at[i];
        attributes[kind] = value;
        at += 1 + length;
    }
    return at < end;
}

bool isString(const RuntimePackages* p, uint64_t offset, const char* text) {
    const char* found = stringAt(p, offset);
    return found && strcmp(found, text) == 0;
}
} // namespace

RuntimePackages* openRuntimePackages(const char* jreHome) {
    char* path = nullptr;
    strSet(&path, jreHome);
    strAppend(&path, platformDirSeparator == '/' ? "/lib/modules" : "\\lib\\modules");
    uint64_t size = 0;
    PlatformReadFile* file = path ? platformOpenReadFile(path, &size) : nullptr;
    strFree(&path);
    if (!file)
        return nullptr;
    uint8_t header[headerSize];
    RuntimePackages* p = nullptr;
    if (platformReadFileAt(file, 0, header, sizeof header) && readLe32(header) == imageMagic &&
        (p = (RuntimePackages*)calloc(1, sizeof *p))) {
        p->file = file;
        p->tableLength = readLe32(header + 16);
        p->locationsSize = readLe32(header + 20);
        p->stringsSize = readLe32(header + 24);
        uint64_t indexSize = 8 * (uint64_t)p->tableLength + p->locationsSize + p->stringsSize;
        p->indexEnd = headerSize + indexSize;
        if (p->tableLength && indexSize <= maxIndexSize && p->indexEnd <= size &&
            (p->index = (uint8_t*)malloc((size_t)indexSize)) &&
            platformReadFileAt(file, headerSize, p->index, (size_t)indexSize))
            return p;
        free(p->index);
        free(p);
    }
    platformCloseReadFile(file);
    return nullptr;
}

int runtimeModuleHasPackage(RuntimePackages* p, const char* module, const char* package) {
    if (!p)
        return -1;
    char* name = nullptr;
    strSet(&name, "/packages/");
    strAppend(&name, package);
    if (!name)
        return -1;
    // The image's perfect hash: a negative redirect is the slot itself, a positive one the
    // seed of a second hash.
    int32_t redirect =
        (int32_t)readLe32(redirectTable(p) + 4 * (hashName(name, hashMultiplier) % p->tableLength));
    uint32_t slot = redirect < 0 ? (uint32_t)(-1 - (int64_t)redirect)
                                 : hashName(name, (uint32_t)redirect) % p->tableLength;
    strFree(&name);
    uint64_t attributes[attributeCount];
    if (redirect == 0 || slot >= p->tableLength ||
        !readLocation(p, readLe32(offsetTable(p) + 4 * (uint64_t)slot), attributes))
        return 0;
    // The slot of a name the image lacks holds another name.
    if (!isString(p, attributes[attributeModule], "packages") ||
        !isString(p, attributes[attributeBase], package) ||
        !isString(p, attributes[attributeParent], "") ||
        !isString(p, attributes[attributeExtension], ""))
        return 0;
    uint64_t size = attributes[attributeUncompressed];
    if (attributes[attributeCompressed] || size % 8 || size > 64 * 1024)
        return -1;
    uint8_t* content = (uint8_t*)malloc(size ? (size_t)size : 1);
    int found = -1;
    if (content &&
        platformReadFileAt(p->file, p->indexEnd + attributes[attributeOffset], content, size)) {
        found = 0;
        for (uint64_t at = 0; at < size && !found; at += 8)
            found = readLe32(content + at) == 0 && isString(p, readLe32(content + at + 4), module);
    }
    free(content);
    return found;
}

void closeRuntimePackages(RuntimePackages* p) {
    if (p) {
        platformCloseReadFile(p->file);
        free(p->index);
        free(p);
    }
}

#include "jvm/app_cds_integrity.h"

#include "jvm/app_cds_files.h"
#include "platform/platform.h"
#include "support/hash.h"
#include "support/little_endian.h"
#include "support/strings.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const uint32_t dynamicArchiveMagic = 0xf00baba8;
const uint32_t staticArchiveMagic = 0xf00baba2;
const uint32_t aotConfigurationMagic = 0xcafea07c;

namespace {
// The archive's checksum, 8 bytes at a time: a damaged archive can crash the VM that maps it
// (JDK 17), and the VM's own check (-XX:+VerifySharedSpaces) costs far more, as it covers the
// runtime's base archive too.
int checksumFile(const char* path, uint64_t* sum) {
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    // Four lanes, so that the multiplications overlap.
    uint64_t lanes[4] = {fnv1aOffset, fnv1aOffset + 1, fnv1aOffset + 2, fnv1aOffset + 3};
    uint64_t words[8192];
    uint64_t tail = fnv1aOffset;
    size_t got;
    while ((got = fread(words, 1, sizeof words, file)) > 0) {
        size_t count = got / sizeof words[0];
        for (size_t i = 0; i < count; i++)
            lanes[i & 3] = (lanes[i & 3] ^ words[i]) * fnv1aPrime;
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

int archiveSumMatches(const char* archive) {
    // Checked whole once, when it was made: at each start its size and time must still be the
    // ones recorded then (any write changes the time), and a start that dies with it mapped
    // leaves a mark that drops it.
    char* path = sumPath(archive);
    char text[64];
    // A checksum that another user could have written says nothing.
    size_t got = platformFileIsOwn(path) ? cdsReadShortText(path, text) : 0;
    strFree(&path);
    // "<sum> <size> <time>": the sum is not checked again.
    char* end = nullptr;
    strtoull(text, &end, 16);
    int parsed = got > 0 && end != text && *end == ' ';
    unsigned long long recordedSize = parsed ? strtoull(end + 1, &end, 10) : 0;
    parsed = parsed && *end == ' ';
    long long recordedTime = parsed ? strtoll(end + 1, &end, 10) : 0;
    parsed = parsed && (*end == '\n' || *end == '\0');
    uint64_t size = 0;
    int64_t modified = 0;
    return parsed && platformGetFileStamp(archive, &size, &modified) && size == recordedSize &&
           modified == recordedTime;
}

int writeArchiveSum(const char* contents, const char* archive) {
    // The whole file's checksum, taken once; its size and time, checked at every start.
    uint64_t sum = 0;
    uint64_t size = 0;
    int64_t modified = 0;
    char* path = sumPath(archive);
    char text[64];
    int written = 0;
    if (path && platformGetFileStamp(contents, &size, &modified) && checksumFile(contents, &sum)) {
        snprintf(text, sizeof text, "%016" PRIx64 " %" PRIu64 " %" PRId64 "\n", sum, size,
                 modified);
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

// The zip structures a jar's manifest needs. The end record is looked for as java.util.zip
// looks for it, which reads the manifest for java -jar: from the file's end backwards, the
// first whose comment runs exactly to the end or whose directory looks sound, so that a record
// forged inside a comment is passed over.
#include "settings/zip_directory.h"

#include "platform/raw_inflate.h"
#include "support/little_endian.h"

#include <cstdlib>
#include <cstring>

const char* const zipNotZip = "it is not a jar (zip) file";

namespace {
const uint32_t endSignature = 0x06054b50;
const uint32_t end64LocatorSignature = 0x07064b50;
const uint32_t end64Signature = 0x06064b50;
const uint32_t centralSignature = 0x02014b50;
const uint32_t localSignature = 0x04034b50;
const size_t endSize = 22;
const size_t end64LocatorSize = 20;
const size_t end64Size = 56;
const size_t centralSize = 46;
const size_t localSize = 30;
const size_t maxCommentSize = 0xFFFF;
// More than one directory entry can span: its header and three fields of up to 65535 bytes.
const size_t windowSize = 256 * 1024;
const char* const notZip = zipNotZip;
const char* const damaged = "its zip directory is damaged";
const char* const unreadable = "it cannot be read";

bool readAt(const ZipSource* source, uint64_t offset, void* buffer, size_t size) {
    return offset <= source->size && size <= source->size - offset &&
           source->readAt(source->context, offset, buffer, size);
}

struct Directory {
    uint64_t start;
    uint64_t size;
    uint64_t entries;
    // Where the zip starts in the file: its offsets count from here.
    uint64_t base;
};

// An end record whose comment does not run to the end of the file counts, as java.util.zip
// counts it, when the directory it names starts with a directory entry and the zip it implies
// with a local header: bytes after a zip are common, a record forged in a comment rarely
// passes this.
bool looksSound(const ZipSource* source, uint64_t recordAt, const uint8_t* record) {
    uint64_t size = readLe32(record + 12);
    uint64_t offset = readLe32(record + 16);
    uint8_t signature[4];
    return size <= recordAt && offset <= recordAt - size &&
           readAt(source, recordAt - size, signature, 4) &&
           readLe32(signature) == centralSignature &&
           readAt(source, recordAt - size - offset, signature, 4) &&
           readLe32(signature) == localSignature;
}

bool findDirectory(const ZipSource* source, Directory* directory, const char** why) {
    if (source->size < endSize) {
        *why = notZip;
        return false;
    }
    size_t tailSize =
        (size_t)(source->size < endSize + maxCommentSize ? source->size : endSize + maxCommentSize);
    uint8_t* tail = (uint8_t*)malloc(tailSize);
    if (!tail || !readAt(source, source->size - tailSize, tail, tailSize)) {
        free(tail);
        *why = unreadable;
        return false;
    }
    uint64_t tailAt = source->size - tailSize;
    size_t at = tailSize - endSize + 1;
    bool found = false;
    while (!found && at > 0) {
        at--;
        found = readLe32(tail + at) == endSignature &&
                (at + endSize + readLe16(tail + at + 20) == tailSize ||
                 looksSound(source, tailAt + at, tail + at));
    }
    uint8_t record[endSize];
    if (found)
        memcpy(record, tail + at, endSize);
    uint64_t recordAt = tailAt + at;
    free(tail);
    if (!found) {
        *why = notZip;
        return false;
    }
    uint64_t entries = readLe16(record + 10);
    uint64_t size = readLe32(record + 12);
    uint64_t offset = readLe32(record + 16);
    if (entries == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
        // Zip64: the locator just before the end record names the zip64 end record.
        uint8_t locator[end64LocatorSize];
        uint8_t record64[end64Size];
        if (recordAt < end64LocatorSize ||
            !readAt(source, recordAt - end64LocatorSize, locator, sizeof locator) ||
            readLe32(locator) != end64LocatorSignature ||
            !readAt(source, readLe64(locator + 8), record64, sizeof record64) ||
            readLe32(record64) != end64Signature) {
            *why = damaged;
            return false;
        }
        recordAt = readLe64(locator + 8);
        entries = readLe64(record64 + 32);
        size = readLe64(record64 + 40);
        offset = readLe64(record64 + 48);
    }
    // The directory ends where the end records start.
    if (size > recordAt || offset > recordAt - size) {
        *why = damaged;
        return false;
    }
    directory->start = recordAt - size;
    directory->size = size;
    directory->entries = entries;
    directory->base = directory->start - offset;
    return true;
}

// A window over the directory, so that most entries cost no read of their own.
struct Window {
    const ZipSource* source;
    uint8_t* bytes;
    uint64_t start;
    size_t length;
    size_t capacity;
};

// The size bytes at the offset, which must end by limit; null when they do not or cannot be
// read.
const uint8_t* windowAt(Window* window, uint64_t offset, size_t size, uint64_t limit) {
    if (offset >= window->start && offset - window->start <= window->length &&
        size <= window->length - (offset - window->start))
        return window->bytes + (offset - window->start);
    if (offset > limit || size > limit - offset)
        return nullptr;
    size_t length = limit - offset < window->capacity ? (size_t)(limit - offset) : window->capacity;
    if (size > length || !readAt(window->source, offset, window->bytes, length))
        return nullptr;
    window->start = offset;
    window->length = length;
    return window->bytes;
}

bool sameName(const uint8_t* name, const char* wanted, size_t length, bool ignoreCase) {
    for (size_t i = 0; i < length; i++) {
        unsigned char a = name[i], b = (unsigned char)wanted[i];
        if (ignoreCase) {
            a = a >= 'A' && a <= 'Z' ? (unsigned char)(a + 32) : a;
            b = b >= 'A' && b <= 'Z' ? (unsigned char)(b + 32) : b;
        }
        if (a != b)
            return false;
    }
    return true;
}

// The zip64 extra field holds, in this order, each of the three fields that is all ones.
bool readZip64Fields(const uint8_t* extra, size_t length, uint64_t* size, uint64_t* packedSize,
                     uint64_t* local) {
    while (length >= 4) {
        uint16_t id = readLe16(extra);
        size_t blockSize = readLe16(extra + 2);
        if (blockSize > length - 4)
            return false;
        if (id == 1) {
            const uint8_t* at = extra + 4;
            const uint8_t* end = at + blockSize;
            uint64_t* fields[] = {size, packedSize, local};
            for (uint64_t* field : fields) {
                if (*field != 0xFFFFFFFF)
                    continue;
                if (end - at < 8)
                    return false;
                *field = readLe64(at);
                at += 8;
            }
            return true;
        }
        extra += 4 + blockSize;
        length -= 4 + blockSize;
    }
    return true;
}
} // namespace

int findZipEntry(const ZipSource* source, const char* name, ZipEntry* entry, int* otherCase,
                 const char** why) {
    *otherCase = 0;
    Directory directory;
    if (!findDirectory(source, &directory, why))
        return -1;
    size_t capacity = directory.size < windowSize ? (size_t)directory.size + 1 : windowSize;
    Window window = {source, (uint8_t*)malloc(capacity), 0, 0, capacity};
    if (!window.bytes) {
        *why = unreadable;
        return -1;
    }
    size_t nameLength = strlen(name);
    int result = 0;
    uint64_t at = directory.start;
    uint64_t limit = directory.start + directory.size;
    for (uint64_t i = 0; i < directory.entries && result >= 0; i++) {
        const uint8_t* header = windowAt(&window, at, centralSize, limit);
        if (!header || readLe32(header) != centralSignature) {
            result = -1;
            break;
        }
        size_t length = readLe16(header + 28);
        size_t extraLength = readLe16(header + 30);
        size_t total = centralSize + length + extraLength + readLe16(header + 32);
        header = windowAt(&window, at, total, limit);
        if (!header) {
            result = -1;
            break;
        }
        const uint8_t* entryName = header + centralSize;
        if (length == nameLength && sameName(entryName, name, length, true)) {
            if (!sameName(entryName, name, length, false)) {
                *otherCase = 1;
            } else {
                ZipEntry found;
                found.method = readLe16(header + 10);
                found.packedSize = readLe32(header + 20);
                found.size = readLe32(header + 24);
                uint64_t local = readLe32(header + 42);
                if (!readZip64Fields(entryName + length, extraLength, &found.size,
                                     &found.packedSize, &local) ||
                    local > UINT64_MAX - directory.base) {
                    result = -1;
                    break;
                }
                found.localOffset = directory.base + local;
                *entry = found;
                result = 1;
            }
        }
        at += total;
    }
    free(window.bytes);
    if (result < 0)
        *why = damaged;
    return result;
}

ZipEntryRead readZipEntry(const ZipSource* source, const ZipEntry* entry, size_t maxSize,
                          char** text, size_t* length) {
    *text = nullptr;
    *length = 0;
    if (entry->size > maxSize)
        return zipEntryTooLarge;
    uint8_t local[localSize];
    if (!readAt(source, entry->localOffset, local, sizeof local) ||
        readLe32(local) != localSignature)
        return zipEntryDamaged;
    uint64_t data = entry->localOffset + localSize + readLe16(local + 26) + readLe16(local + 28);
    // Deflate never grows data by more than a few bytes in a thousand.
    if (data > source->size || entry->packedSize > source->size - data ||
        entry->packedSize > 2 * (uint64_t)maxSize + 1024)
        return zipEntryDamaged;
    size_t size = (size_t)entry->size;
    size_t packedSize = (size_t)entry->packedSize;
    uint8_t* packed = (uint8_t*)malloc(packedSize ? packedSize : 1);
    char* out = (char*)malloc(size + 1);
    if (!packed || !out || !readAt(source, data, packed, packedSize)) {
        free(packed);
        free(out);
        return zipEntryUnreadable;
    }
    bool unpacked = false;
    if (entry->method == 0) {
        unpacked = packedSize == size;
        if (unpacked && size)
            memcpy(out, packed, size);
    } else if (entry->method == 8) {
        // One byte more than declared, so that longer data shows.
        unpacked = inflateRaw(packed, packedSize, (uint8_t*)out, size + 1) == (int64_t)size;
    }
    free(packed);
    if (!unpacked) {
        free(out);
        return zipEntryNotUnpacked;
    }
    out[size] = '\0';
    *text = out;
    *length = size;
    return zipEntryRead;
}

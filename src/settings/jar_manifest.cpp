// Jars are zip files: the end record names the central directory, whose entry for the
// manifest gives its local header, method (stored or deflated) and sizes. Only what the
// manifest needs is read, however large the jar.
#include "settings/jar_manifest.h"

#include "platform/platform.h"
#include "support/strings.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

namespace {
const uint32_t endRecordSignature = 0x06054b50;
const uint32_t centralSignature = 0x02014b50;
const uint32_t localSignature = 0x04034b50;
const size_t endRecordSize = 22;
const size_t maxCommentSize = 65535;
const uint32_t maxManifestSize = 4u * 1024 * 1024;
const char manifestName[] = "META-INF/MANIFEST.MF";

uint16_t get16(const uint8_t* b) {
    return (uint16_t)(b[0] | (b[1] << 8));
}
uint32_t get32(const uint8_t* b) {
    return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
}

// Reads size bytes at offset; the jar's size is known, so offsets beyond it fail here.
bool readAt(FILE* file, uint64_t fileSize, uint64_t offset, void* buffer, size_t size) {
    if (offset > fileSize || size > fileSize - offset || offset > (uint64_t)LONG_MAX)
        return false;
    return fseek(file, (long)offset, SEEK_SET) == 0 && fread(buffer, 1, size, file) == size;
}

// Where inflateBack's output goes: the manifest's buffer, never beyond its declared size.
struct Output {
    char* text;
    size_t size;
    size_t written;
};

unsigned noMoreInput(void*, z_const unsigned char**) {
    return 0;
}

int takeOutput(void* descriptor, unsigned char* data, unsigned length) {
    Output* output = (Output*)descriptor;
    if (length > output->size - output->written)
        return 1;
    memcpy(output->text + output->written, data, length);
    output->written += length;
    return 0;
}

// inflateBack reads raw deflate data alone, without the zlib and gzip wrappers (and their
// checksum code) that inflate brings into the executable.
bool inflateRaw(const uint8_t* data, size_t size, char* text, size_t expected) {
    unsigned char* window = (unsigned char*)malloc(1u << MAX_WBITS);
    if (!window)
        return false;
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    bool done = false;
    if (inflateBackInit(&stream, MAX_WBITS, window) == Z_OK) {
        stream.next_in = (z_const Bytef*)data;
        stream.avail_in = (uInt)size;
        Output output = {text, expected, 0};
        int result = inflateBack(&stream, noMoreInput, nullptr, takeOutput, &output);
        done = result == Z_STREAM_END && output.written == expected;
        inflateBackEnd(&stream);
    }
    free(window);
    return done;
}

// The manifest's text, or why not: 1 found, 0 no manifest, -1 broken.
int readManifestText(FILE* file, uint64_t fileSize, char** text, size_t* length, const char** why) {
    // The end record is the last 22 bytes unless a comment of up to 65535 bytes follows it.
    if (fileSize < endRecordSize) {
        *why = "it is not a jar (zip) file";
        return -1;
    }
    size_t tailSize =
        (size_t)(fileSize < endRecordSize + maxCommentSize ? fileSize
                                                           : endRecordSize + maxCommentSize);
    uint8_t* tail = (uint8_t*)malloc(tailSize);
    if (!tail || !readAt(file, fileSize, fileSize - tailSize, tail, tailSize)) {
        free(tail);
        *why = "it cannot be read";
        return -1;
    }
    size_t end = 0;
    bool found = false;
    for (size_t at = tailSize - endRecordSize;; at--) {
        if (get32(tail + at) == endRecordSignature) {
            end = at;
            found = true;
            break;
        }
        if (at == 0)
            break;
    }
    uint16_t entries = found ? get16(tail + end + 10) : 0;
    uint64_t at = found ? get32(tail + end + 16) : 0;
    free(tail);
    if (!found) {
        *why = "it is not a jar (zip) file";
        return -1;
    }
    const char* damaged = "its zip directory is damaged";
    for (uint16_t i = 0; i < entries; i++) {
        uint8_t header[46];
        char name[sizeof manifestName];
        if (!readAt(file, fileSize, at, header, sizeof header) ||
            get32(header) != centralSignature) {
            *why = damaged;
            return -1;
        }
        uint16_t method = get16(header + 10);
        uint32_t packed = get32(header + 20);
        uint32_t size = get32(header + 24);
        uint16_t nameLength = get16(header + 28);
        uint64_t next = at + 46 + nameLength + get16(header + 30) + get16(header + 32);
        uint32_t local = get32(header + 42);
        if (next > fileSize) {
            *why = damaged;
            return -1;
        }
        if (nameLength == sizeof manifestName - 1 &&
            readAt(file, fileSize, at + 46, name, nameLength) &&
            strEqualsIgnoreCaseN(name, manifestName, nameLength)) {
            uint8_t localHeader[30];
            if (!readAt(file, fileSize, local, localHeader, sizeof localHeader) ||
                get32(localHeader) != localSignature) {
                *why = "its manifest entry is damaged";
                return -1;
            }
            uint64_t data =
                (uint64_t)local + 30 + get16(localHeader + 26) + get16(localHeader + 28);
            if (data > fileSize || packed > fileSize - data || size > maxManifestSize ||
                packed > 2 * maxManifestSize) {
                *why = "its manifest entry is damaged";
                return -1;
            }
            uint8_t* bytes = (uint8_t*)malloc(packed ? packed : 1);
            *text = (char*)malloc((size_t)size + 1);
            bool read = bytes && *text && readAt(file, fileSize, data, bytes, packed);
            bool unpacked = false;
            if (read && method == 0 && packed == size) {
                memcpy(*text, bytes, size);
                unpacked = true;
            } else if (read && method == 8) {
                unpacked = inflateRaw(bytes, packed, *text, size);
            }
            free(bytes);
            if (!unpacked) {
                free(*text);
                *text = nullptr;
                *why = read ? "its manifest cannot be unpacked" : "it cannot be read";
                return -1;
            }
            (*text)[size] = '\0';
            *length = size;
            return 1;
        }
        at = next;
    }
    return 0;
}

char* copyOf(const char* start, size_t length) {
    char* copy = (char*)malloc(length + 1);
    if (copy) {
        memcpy(copy, start, length);
        copy[length] = '\0';
    }
    return copy;
}

// One logical header line "name: value" into the manifest.
bool addHeader(const char* line, size_t length, JarManifest* manifest) {
    const char* colon = (const char*)memchr(line, ':', length);
    if (!colon || colon == line)
        return true;
    size_t nameLength = (size_t)(colon - line);
    const char* value = colon + 1;
    if (value < line + length && *value == ' ')
        value++;
    size_t valueLength = (size_t)(line + length - value);
    char* name = copyOf(line, nameLength);
    char* text = copyOf(value, valueLength);
    if (!name || !text) {
        free(name);
        free(text);
        return false;
    }
    for (int i = 0; i < manifest->count; i++)
        if (strlen(manifest->names[i]) == nameLength &&
            strEqualsIgnoreCaseN(manifest->names[i], name, nameLength)) {
            free(name);
            free(manifest->values[i]);
            manifest->values[i] = text;
            return true;
        }
    char** names = (char**)realloc(manifest->names, sizeof(char*) * (manifest->count + 1));
    if (names)
        manifest->names = names;
    char** values =
        names ? (char**)realloc(manifest->values, sizeof(char*) * (manifest->count + 1)) : nullptr;
    if (values)
        manifest->values = values;
    if (!names || !values) {
        free(name);
        free(text);
        return false;
    }
    manifest->names[manifest->count] = name;
    manifest->values[manifest->count] = text;
    manifest->count++;
    return true;
}
} // namespace

int parseManifestMainSection(const char* text, size_t length, JarManifest* manifest) {
    // The logical line being joined from its continuation lines.
    char* logical = nullptr;
    size_t logicalLength = 0;
    bool ok = true;
    size_t at = 0;
    while (ok && at < length) {
        size_t end = at;
        while (end < length && text[end] != '\r' && text[end] != '\n')
            end++;
        const char* line = text + at;
        size_t lineLength = end - at;
        at = end;
        if (at < length && text[at] == '\r')
            at++;
        if (at < length && text[at] == '\n')
            at++;
        if (lineLength == 0)
            break;
        if (line[0] == ' ' && logical) {
            char* grown = (char*)realloc(logical, logicalLength + lineLength);
            if (!grown) {
                ok = false;
                break;
            }
            logical = grown;
            memcpy(logical + logicalLength, line + 1, lineLength - 1);
            logicalLength += lineLength - 1;
            continue;
        }
        if (logical)
            ok = addHeader(logical, logicalLength, manifest);
        free(logical);
        logical = copyOf(line, lineLength);
        logicalLength = lineLength;
        if (!logical)
            ok = false;
    }
    if (ok && logical)
        ok = addHeader(logical, logicalLength, manifest);
    free(logical);
    return ok ? 1 : 0;
}

int readJarManifest(const char* jarPath, JarManifest* manifest, const char** why) {
    uint64_t size = 0;
    int64_t modified = 0;
    int isDir = 0;
    FILE* file = nullptr;
    if (!jarPath || !platformGetFileInfo(jarPath, &size, &modified, &isDir) || isDir ||
        !(file = fopen(jarPath, "rb"))) {
        *why = "it cannot be read";
        return 0;
    }
    char* text = nullptr;
    size_t length = 0;
    int found = readManifestText(file, size, &text, &length, why);
    fclose(file);
    if (found < 0)
        return 0;
    int parsed = found == 0 || parseManifestMainSection(text, length, manifest);
    free(text);
    if (!parsed)
        *why = "it cannot be read (out of memory)";
    return parsed;
}

const char* jarManifestValue(const JarManifest* manifest, const char* name) {
    size_t length = strlen(name);
    for (int i = 0; i < manifest->count; i++)
        if (strlen(manifest->names[i]) == length &&
            strEqualsIgnoreCaseN(manifest->names[i], name, length))
            return manifest->values[i];
    return nullptr;
}

void freeJarManifest(JarManifest* manifest) {
    for (int i = 0; i < manifest->count; i++) {
        free(manifest->names[i]);
        free(manifest->values[i]);
    }
    free(manifest->names);
    free(manifest->values);
    *manifest = JarManifest{};
}

int splitManifestList(const char* value, StringList* entries) {
    const char* p = value ? value : "";
    while (*p) {
        while (*p == ' ')
            p++;
        const char* start = p;
        while (*p && *p != ' ')
            p++;
        if (p == start)
            continue;
        char* entry = copyOf(start, (size_t)(p - start));
        int added = entry && strListAdd(&entries->count, &entries->items, entry, nullptr);
        free(entry);
        if (!added)
            return 0;
    }
    return 1;
}

// Only what the manifest needs is read, however large the jar.
#include "settings/jar_manifest.h"

#include "platform/platform.h"
#include "settings/zip_directory.h"
#include "support/strings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

const char* const jarUnreadable = "it cannot be read";

namespace {
const size_t maxManifestSize = 4u * 1024 * 1024;
const char manifestName[] = "META-INF/MANIFEST.MF";

int readFileAt(void* context, uint64_t offset, void* buffer, size_t size) {
    return platformReadFileAt((PlatformReadFile*)context, offset, buffer, size);
}

struct Bytes {
    const uint8_t* data;
};

int readBytesAt(void* context, uint64_t offset, void* buffer, size_t size) {
    if (size)
        memcpy(buffer, ((Bytes*)context)->data + offset, size);
    return 1;
}

// The manifest's text, or why not: 1 found, 0 no manifest, -1 broken.
int readManifestText(const ZipSource* source, char** text, size_t* length, const char** why) {
    ZipEntry entry;
    int otherCase = 0;
    int found = findZipEntry(source, manifestName, &entry, &otherCase, why);
    if (found < 0)
        return -1;
    if (found == 0) {
        // The java command's own jar reader looks for this name alone, and calls the jar
        // corrupt when it is missing.
        if (otherCase) {
            *why = "its manifest is not named META-INF/MANIFEST.MF in capitals";
            return -1;
        }
        return 0;
    }
    switch (readZipEntry(source, &entry, maxManifestSize, text, length)) {
    case zipEntryRead:
        return 1;
    case zipEntryTooLarge:
    case zipEntryDamaged:
        *why = "its manifest entry is damaged";
        return -1;
    case zipEntryNotUnpacked:
        *why = "its manifest cannot be unpacked";
        return -1;
    case zipEntryUnreadable:
        break;
    }
    *why = jarUnreadable;
    return -1;
}

int readManifestFrom(const ZipSource* source, JarManifest* manifest, const char** why) {
    char* text = nullptr;
    size_t length = 0;
    int found = readManifestText(source, &text, &length, why);
    if (found < 0)
        return 0;
    int parsed = found == 0 ? 1 : parseManifestMainSection(text, length, manifest);
    free(text);
    if (parsed < 0)
        *why = "its manifest ends within a continued header line";
    else if (!parsed)
        *why = "it cannot be read (out of memory)";
    return parsed > 0;
}

// A NUL within a value would end its C string; 0x01 reads alike wherever a value is read
// here, as java reads it: trimmed at the ends of a list entry, never part of a name.
const char nulStandIn = '\x01';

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
    // java calls a name with a NUL corrupt; it would cut the C string here.
    if (!colon || colon == line || memchr(line, '\0', (size_t)(colon - line)))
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
    for (char* p = text; p < text + valueLength; p++)
        if (*p == '\0')
            *p = nulStandIn;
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
    bool cutShort = false;
    size_t at = 0;
    while (ok && at < length) {
        size_t end = at;
        while (end < length && text[end] != '\r' && text[end] != '\n')
            end++;
        const char* line = text + at;
        size_t lineLength = end - at;
        bool terminated = end < length;
        at = end;
        if (at < length && text[at] == '\r')
            at++;
        if (at < length && text[at] == '\n')
            at++;
        if (lineLength == 0)
            break;
        if (!terminated) {
            // java takes no line without its line end; one that continues a header makes the
            // jar corrupt to the java command.
            if (line[0] == ' ' && logical)
                cutShort = true;
            break;
        }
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
    if (ok && logical && !cutShort)
        ok = addHeader(logical, logicalLength, manifest);
    free(logical);
    return !ok ? 0 : cutShort ? -1 : 1;
}

int readJarManifest(const char* jarPath, JarManifest* manifest, const char** why) {
    ZipSource source = {0, readFileAt, nullptr};
    PlatformReadFile* file = jarPath ? platformOpenReadFile(jarPath, &source.size) : nullptr;
    if (!file) {
        *why = jarUnreadable;
        return 0;
    }
    source.context = file;
    int read = readManifestFrom(&source, manifest, why);
    platformCloseReadFile(file);
    return read;
}

int readJarEntry(const char* jarPath, const char* name, size_t maxSize, char** data, size_t* size,
                 const char** why) {
    ZipSource source = {0, readFileAt, nullptr};
    PlatformReadFile* file = jarPath ? platformOpenReadFile(jarPath, &source.size) : nullptr;
    if (!file) {
        *why = jarUnreadable;
        return 0;
    }
    source.context = file;
    ZipEntry entry{};
    int otherCase = 0;
    int found = findZipEntry(&source, name, &entry, &otherCase, why);
    ZipEntryRead read = zipEntryUnreadable;
    if (found == 1)
        read = readZipEntry(&source, &entry, maxSize, data, size);
    platformCloseReadFile(file);
    if (found == 0)
        *why = "the jar has no such entry";
    else if (found == 1 && read == zipEntryTooLarge)
        *why = "the jar's entry is too large";
    else if (found == 1 && read != zipEntryRead)
        *why = "the jar's entry cannot be unpacked";
    return found == 1 && read == zipEntryRead;
}

int readJarManifestBytes(const void* bytes, size_t size, JarManifest* manifest, const char** why) {
    Bytes memory = {(const uint8_t*)bytes};
    ZipSource source = {size, readBytesAt, &memory};
    return readManifestFrom(&source, manifest, why);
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

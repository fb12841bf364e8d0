#include "jvm/runtime_release_text.h"

#include "jvm/runtime_release.h"
#include "platform/platform.h"
#include "support/strings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Enough for every release file a JDK writes (a full JDK's MODULES line is a few KiB).
const size_t maxReleaseSize = 64 * 1024;
const int maxVersionPart = 1000000;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The value between start and end, blanks and one pair of quotes around it dropped, copied
// into room (cut to fit).
void copyValue(const char* start, const char* end, char* room, size_t size) {
    while (start < end && isBlank(*start))
        start++;
    while (end > start && isBlank(end[-1]))
        end--;
    if (end - start >= 2 && (*start == '"' || *start == '\'') && end[-1] == *start) {
        start++;
        end--;
    }
    size_t length = (size_t)(end - start);
    if (length >= size)
        length = size - 1;
    memcpy(room, start, length);
    room[length] = '\0';
    // A NUL inside would cut the text where it is shown: the rest is dropped there anyway.
}

bool keyIs(const char* start, const char* equals, const char* key) {
    while (start < equals && isBlank(*start))
        start++;
    while (equals > start && isBlank(equals[-1]))
        equals--;
    size_t length = strlen(key);
    return (size_t)(equals - start) == length && memcmp(start, key, length) == 0;
}

// "17.0.15", "25", "1.8.0_392", "21-ea": numbers split by '.' or '_'; anything else ends them.
bool parseVersion(const char* text, int* version) {
    int parts[5] = {0, 0, 0, 0, 0};
    int count = 0;
    const char* p = text;
    while (count < 5 && *p >= '0' && *p <= '9') {
        int value = 0;
        while (*p >= '0' && *p <= '9') {
            if (value < maxVersionPart)
                value = value * 10 + (*p - '0');
            p++;
        }
        parts[count++] = value;
        if ((*p == '.' || *p == '_') && p[1] >= '0' && p[1] <= '9')
            p++;
        else
            break;
    }
    if (count == 0)
        return false;
    // "1.8.0_392": Java 8, update 392.
    int shift = parts[0] == 1 && count > 1 ? 1 : 0;
    for (int i = 0; i < 4; i++)
        version[i] = parts[i + shift];
    return version[0] > 0;
}
} // namespace

int parseRuntimeRelease(const char* text, size_t length, RuntimeRelease* release,
                        const char** why) {
    static const char* unused;
    if (!why)
        why = &unused;
    if (!release)
        return 0;
    memset(release, 0, sizeof *release);
    if (!text || length == 0) {
        *why = "empty release file";
        return 0;
    }
    bool sawVersion = false;
    const char* end = text + length;
    for (const char* line = text; line < end;) {
        const char* lineEnd = (const char*)memchr(line, '\n', (size_t)(end - line));
        if (!lineEnd)
            lineEnd = end;
        const char* equals = (const char*)memchr(line, '=', (size_t)(lineEnd - line));
        if (equals) {
            if (keyIs(line, equals, "JAVA_VERSION")) {
                copyValue(equals + 1, lineEnd, release->versionText, sizeof release->versionText);
                sawVersion = true;
            } else if (keyIs(line, equals, "IMPLEMENTOR")) {
                copyValue(equals + 1, lineEnd, release->implementor, sizeof release->implementor);
            } else if (keyIs(line, equals, "OS_ARCH")) {
                copyValue(equals + 1, lineEnd, release->osArch, sizeof release->osArch);
            }
        }
        line = lineEnd + 1;
    }
    if (!sawVersion) {
        *why = "no JAVA_VERSION in the release file";
        return 0;
    }
    if (!parseVersion(release->versionText, release->version)) {
        *why = "malformed JAVA_VERSION in the release file";
        return 0;
    }
    return 1;
}

int readRuntimeRelease(const char* home, RuntimeRelease* release, const char** why) {
    static const char* unused;
    if (!why)
        why = &unused;
    if (release)
        memset(release, 0, sizeof *release);
    char* path = runtimeReleaseFile(home);
    uint64_t size = 0;
    PlatformReadFile* file = path ? platformOpenReadFile(path, &size) : nullptr;
    strFree(&path);
    if (!file) {
        *why = "no release file";
        return 0;
    }
    size_t wanted = size > maxReleaseSize ? maxReleaseSize : (size_t)size;
    char* text = (char*)malloc(wanted + 1);
    int ok = text && (wanted == 0 || platformReadFileAt(file, 0, text, wanted));
    platformCloseReadFile(file);
    if (!ok) {
        free(text);
        *why = "release file cannot be read";
        return 0;
    }
    int parsed = parseRuntimeRelease(text, wanted, release, why);
    free(text);
    return parsed;
}

int compareRuntimeVersions(const RuntimeRelease* a, const RuntimeRelease* b) {
    for (int i = 0; i < 4; i++)
        if (a->version[i] != b->version[i])
            return a->version[i] < b->version[i] ? -1 : 1;
    return 0;
}

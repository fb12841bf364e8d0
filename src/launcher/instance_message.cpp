#include "launcher/instance_message.h"

#include "support/hash.h"
#include "support/little_endian.h"

#include <cstdlib>
#include <cstring>

namespace {
const char helloMagic[] = "LSIH";
const char messageMagic[] = "LSIM";
const size_t appNameLimit = 40;

// Stable across builds and targets, which a standard hash is not.
uint64_t hashText(const char* text) {
    return fnv1a(fnv1aOffset, text, strlen(text));
}
} // namespace

void encodeInstanceHello(unsigned char hello[instanceHelloSize]) {
    memcpy(hello, helloMagic, 4);
    writeLe32(hello + 4, instanceProtocolVersion);
}

int checkInstanceHello(const unsigned char hello[instanceHelloSize]) {
    return memcmp(hello, helloMagic, 4) == 0 && readLe32(hello + 4) == instanceProtocolVersion;
}

unsigned char* encodeInstanceMessage(const char* dir, int argc, char* const* argv, size_t* size) {
    *size = 0;
    if (!dir || argc < 0 || (uint64_t)argc + 1 > instanceMaxElements)
        return nullptr;
    uint64_t body = 4 + 4 + strlen(dir);
    for (int i = 0; i < argc; i++)
        body += 4 + strlen(argv[i]);
    if (body > instanceMaxBodySize)
        return nullptr;
    unsigned char* message = (unsigned char*)malloc(instanceHeaderSize + (size_t)body);
    if (!message)
        return nullptr;
    memcpy(message, messageMagic, 4);
    writeLe32(message + 4, instanceProtocolVersion);
    writeLe32(message + 8, (uint32_t)body);
    unsigned char* at = message + instanceHeaderSize;
    writeLe32(at, (uint32_t)argc + 1);
    at += 4;
    for (int i = -1; i < argc; i++) {
        const char* text = i < 0 ? dir : argv[i];
        size_t length = strlen(text);
        writeLe32(at, (uint32_t)length);
        memcpy(at + 4, text, length);
        at += 4 + length;
    }
    *size = instanceHeaderSize + (size_t)body;
    return message;
}

uint32_t decodeInstanceHeader(const unsigned char header[instanceHeaderSize], const char** why) {
    if (memcmp(header, messageMagic, 4) != 0) {
        *why = "not a command-line message";
        return 0;
    }
    if (readLe32(header + 4) != instanceProtocolVersion) {
        *why = "a message of another version";
        return 0;
    }
    uint32_t length = readLe32(header + 8);
    if (length < 4 || length > instanceMaxBodySize) {
        *why = "a message of a size out of bounds";
        return 0;
    }
    return length;
}

char** decodeInstanceBody(const unsigned char* body, uint32_t size, int* count, const char** why) {
    *count = 0;
    *why = "a malformed message";
    if (size < 4)
        return nullptr;
    uint32_t elements = readLe32(body);
    // Every element takes at least its length field, which bounds the count by the size.
    if (elements < 1 || elements > instanceMaxElements || elements > (size - 4) / 4)
        return nullptr;
    char** vector = (char**)calloc(elements, sizeof(char*));
    if (!vector) {
        *why = "no memory for the message";
        return nullptr;
    }
    uint32_t at = 4;
    for (uint32_t i = 0; i < elements; i++) {
        if (size - at < 4) {
            freeInstanceElements((int)i, vector);
            return nullptr;
        }
        uint32_t length = readLe32(body + at);
        at += 4;
        if (length > size - at || memchr(body + at, 0, length)) {
            freeInstanceElements((int)i, vector);
            return nullptr;
        }
        vector[i] = (char*)malloc((size_t)length + 1);
        if (!vector[i]) {
            freeInstanceElements((int)i, vector);
            *why = "no memory for the message";
            return nullptr;
        }
        memcpy(vector[i], body + at, length);
        vector[i][length] = '\0';
        at += length;
    }
    if (at != size) {
        freeInstanceElements((int)elements, vector);
        return nullptr;
    }
    *count = (int)elements;
    *why = "";
    return vector;
}

void freeInstanceElements(int count, char** elements) {
    if (!elements)
        return;
    for (int i = 0; i < count; i++)
        free(elements[i]);
    free(elements);
}

char* instanceEndpointName(const char* appName, const char* installDir) {
    size_t length = appName ? strlen(appName) : 0;
    if (length > appNameLimit)
        length = appNameLimit;
    char* name = (char*)malloc(length + 1 + 16 + 1);
    if (!name)
        return nullptr;
    for (size_t i = 0; i < length; i++) {
        char c = appName[i];
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.';
        name[i] = plain ? c : '_';
    }
    uint64_t hash = hashText(installDir ? installDir : "");
    name[length] = '-';
    const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++)
        name[length + 1 + i] = digits[(hash >> (60 - 4 * i)) & 0xF];
    name[length + 17] = '\0';
    return name;
}

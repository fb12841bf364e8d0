// The single-instance message decoder against a model of its rule: "LSIM", version 1, a body
// length within bounds; the body a count (1 to 65536) and that many length-prefixed elements
// without NUL bytes, filling the body exactly. Whatever is taken must encode back to the very
// same bytes; the hello check takes "LSIH" and version 1 alone.
#include "launcher/instance_message.h"

#include "../common/fuzz_support.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
uint32_t le32(const uint8_t* at) {
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

// The body's elements, or false when the rule refuses it.
bool modelBody(const uint8_t* body, size_t size, std::vector<std::string>* out) {
    if (size < 4)
        return false;
    uint64_t count = le32(body);
    if (count < 1 || count > 65536)
        return false;
    size_t at = 4;
    for (uint64_t i = 0; i < count; i++) {
        if (size - at < 4)
            return false;
        uint64_t length = le32(body + at);
        at += 4;
        if (length > size - at)
            return false;
        std::string element((const char*)body + at, (size_t)length);
        if (element.find('\0') != std::string::npos)
            return false;
        out->push_back(element);
        at += (size_t)length;
    }
    return at == size;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= instanceHelloSize) {
        bool hello = memcmp(data, "LSIH", 4) == 0 && le32(data + 4) == 1;
        if ((checkInstanceHello(data) != 0) != hello)
            fuzzFail("checkInstanceHello", hello ? "refused a hello" : "took a non-hello");
    }
    if (size < instanceHeaderSize)
        return 0;
    const char* why = "";
    uint32_t length = decodeInstanceHeader(data, &why);
    uint32_t announced = le32(data + 8);
    bool headerOk = memcmp(data, "LSIM", 4) == 0 && le32(data + 4) == 1 && announced >= 4 &&
                    announced <= 4u * 1024 * 1024;
    if (length != (headerOk ? announced : 0))
        fuzzFail("decodeInstanceHeader", "length " + std::to_string(length));
    if (!length) {
        if (!*why)
            fuzzFail("decodeInstanceHeader", "refused without a reason");
        return 0;
    }
    // The body as the instance reads it: exactly the announced bytes, or none when cut short.
    if (size - instanceHeaderSize < length)
        return 0;
    const uint8_t* body = data + instanceHeaderSize;
    std::vector<std::string> expected;
    bool taken = modelBody(body, length, &expected);
    int count = -1;
    why = "";
    char** elements = decodeInstanceBody(body, length, &count, &why);
    if ((elements != nullptr) != taken)
        fuzzFail("decodeInstanceBody", taken ? "refused a good body" : "took a bad body");
    if (!elements) {
        if (!*why || count != 0)
            fuzzFail("decodeInstanceBody", "refused without a reason, or with a count");
        return 0;
    }
    if ((size_t)count != expected.size())
        fuzzFail("decodeInstanceBody", "count " + std::to_string(count));
    for (int i = 0; i < count; i++)
        if (expected[(size_t)i] != elements[i])
            fuzzFail("decodeInstanceBody", "element " + std::to_string(i));
    // Encoding the elements again gives the message as it came.
    size_t encodedSize = 0;
    unsigned char* encoded =
        encodeInstanceMessage(elements[0], count - 1, elements + 1, &encodedSize);
    if (!encoded || encodedSize != instanceHeaderSize + length ||
        memcmp(encoded, data, encodedSize) != 0)
        fuzzFail("encodeInstanceMessage", "not the bytes that were decoded");
    free(encoded);
    freeInstanceElements(count, elements);
    return 0;
}

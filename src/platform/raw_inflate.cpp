#include "platform/raw_inflate.h"

#include "platform/stb_image_config.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <stb_image.h>

namespace {
// This stb_image looks ahead past the last code and calls a stream that ends at once damaged
// (in a PNG the checksum follows): a few zero bytes after the data. Cut data still unpacks to
// another length than the entry declares, and is refused.
const size_t lookAhead = 8;
} // namespace

int64_t inflateRaw(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t outSize) {
    if (packedSize > (size_t)INT_MAX - lookAhead || outSize > (size_t)INT_MAX)
        return -1;
    char* input = static_cast<char*>(calloc(packedSize + lookAhead, 1));
    if (!input)
        return -1;
    if (packedSize)
        memcpy(input, packed, packedSize);
    int got = stbi_zlib_decode_noheader_buffer(reinterpret_cast<char*>(out), (int)outSize, input,
                                               (int)(packedSize + lookAhead));
    free(input);
    return got < 0 ? -1 : got;
}

// The splash's PNG decoder and the jar reader's raw inflater. The first byte chooses:
// - even: decodePng on the rest. A decoded image is within the splash's bounds, its pixels
//   all there (a read of each), and a refusal gives one of the decoder's reasons.
// - odd: inflateRaw on the rest against zlib's inflater on the same bytes, with the same room
//   for output (two bytes before the data): where zlib reaches the stream's end, both give the
//   same bytes; ours never claims more than its room.
#include "platform/png_image.h"
#include "platform/raw_inflate.h"

#include "../common/fuzz_support.h"

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace {
const char* const reasons[] = {"not a PNG file",
                               "the PNG file is too large",
                               "the PNG file's header is damaged",
                               "the PNG's declared size is too large for a splash",
                               "the PNG file is damaged or cut short",
                               "not enough memory for the PNG pixels"};

void checkPng(const uint8_t* data, size_t size) {
    BmpImage image{};
    const char* why = nullptr;
    if (decodePng(data, size, &image, &why)) {
        if (why || !image.pixels || image.width <= 0 || image.height <= 0 ||
            image.width > bmpMaxSide || image.height > bmpMaxSide ||
            (int64_t)image.width * image.height > pngMaxPixels)
            fuzzFail("a decoded PNG outside the splash's bounds");
        uint32_t all = 0;
        for (int64_t i = 0; i < (int64_t)image.width * image.height; i++)
            all ^= image.pixels[i];
        (void)all;
        freeBmpImage(&image);
        return;
    }
    bool known = false;
    for (const char* reason : reasons)
        known = known || (why && strcmp(why, reason) == 0);
    if (!known || image.pixels || image.width || image.height)
        fuzzFail("a refused PNG without a known reason, or with pixels", why ? why : "(none)");
}

void checkInflate(const uint8_t* input, size_t inputSize) {
    // Room for output: the first two bytes, so that both the exact and the short case come
    // up; the deflate data follows.
    if (inputSize < 2)
        return;
    size_t room = (size_t)(input[0] | input[1] << 8);
    const uint8_t* data = input + 2;
    size_t size = inputSize - 2;
    std::vector<uint8_t> ours(room + 1), theirs(room + 1);
    int64_t got = inflateRaw(data, size, ours.data(), room);
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return;
    stream.next_in = const_cast<uint8_t*>(data);
    stream.avail_in = (uInt)size;
    stream.next_out = theirs.data();
    stream.avail_out = (uInt)room;
    int result = inflate(&stream, Z_FINISH);
    size_t zlibOut = stream.total_out;
    inflateEnd(&stream);
    if (got > (int64_t)room)
        fuzzFail("inflateRaw claims more than its room");
    if (result == Z_STREAM_END) {
        // The stream fits: ours must unpack it to the same bytes.
        if (got != (int64_t)zlibOut)
            fuzzFail("inflateRaw and zlib differ in length",
                     std::to_string(got) + " against " + std::to_string(zlibOut));
        if (zlibOut && memcmp(ours.data(), theirs.data(), zlibOut) != 0)
            fuzzFail("inflateRaw and zlib differ in bytes");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // A copy of the exact length, so that a read past the end is seen.
    std::vector<uint8_t> rest(data + 1, data + size);
    if (data[0] % 2 == 0)
        checkPng(rest.empty() ? nullptr : rest.data(), rest.size());
    else
        checkInflate(rest.empty() ? nullptr : rest.data(), rest.size());
    return 0;
}

// The BMP decoder and the layout check against a reader of our own: the same acceptance rule
// (every header, palette and row within the bytes; sizes, bit depths and compressions as
// supported) and, for an accepted image, every pixel read again straight from the file.
#include "platform/bmp_image.h"

#include "../common/fuzz_support.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Little-endian reads that give 0 past the end, so a short header fails a later check and is not
// read out of bounds.
struct Bytes {
    const uint8_t* data;
    size_t size;
    uint64_t u16(size_t at) const { return at + 2 <= size ? data[at] | data[at + 1] << 8 : 0; }
    uint64_t u32(size_t at) const { return at + 4 <= size ? u16(at) | u16(at + 2) << 16 : 0; }
};

// The two flags differ for run-length, 16-bit and unusual mask images, whose layout can be
// accepted though they are not decoded. Pixels are 0x00RRGGBB, top row first.
struct Reading {
    bool layoutOk = false; // what checkBmpLayout accepts
    bool decodable = false;
    int64_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

Reading modelRead(const Bytes& in) {
    Reading r;
    if (in.size < 18 || in.data[0] != 'B' || in.data[1] != 'M')
        return r;
    uint64_t offBits = in.u32(10), headerSize = in.u32(14);
    bool core = headerSize == 12;
    if (!core && (headerSize < 40 || headerSize > 124))
        return r;
    if (14 + headerSize > in.size)
        return r;
    int64_t width, height;
    uint64_t bits, compression = 0, imageSize = 0, colorsUsed = 0;
    if (core) {
        width = (int64_t)in.u16(18);
        height = (int64_t)in.u16(20);
        bits = in.u16(24);
    } else {
        // The cast to 32 bits recovers the sign, and the 64-bit variable lets even the lowest
        // height be negated without overflow before the size limit refuses it.
        width = (int32_t)(uint32_t)in.u32(18);
        height = (int32_t)(uint32_t)in.u32(22);
        bits = in.u16(28);
        compression = in.u32(30);
        imageSize = in.u32(34);
        colorsUsed = in.u32(46);
    }
    bool topDown = height < 0;
    height = topDown ? -height : height;
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        return r;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return r;
    bool bitfields = compression == 3 && (bits == 16 || bits == 32);
    bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
    if (!bitfields && !rle && compression != 0)
        return r;
    bool plainMasks = false;
    uint64_t masksSize = 0;
    if (bitfields) {
        if (in.size < 14 + 40 + 12)
            return r;
        // The masks start at 54, right after a 40-byte header, where they push the palette back by
        // 12 bytes. In a longer header the same offset lies inside the header, so nothing is
        // added.
        plainMasks = in.u32(54) == 0xFF0000 && in.u32(58) == 0xFF00 && in.u32(62) == 0xFF;
        masksSize = headerSize == 40 ? 12 : 0;
    }
    uint64_t paletteAt = 14 + headerSize + masksSize;
    uint64_t entryBytes = core ? 3 : 4;
    uint64_t colors = 0;
    if (bits <= 8) {
        // A count of 0 or one above the depth's maximum means a full palette: at 4 bits, 5 stays 5
        // but 20 becomes 16.
        colors = (colorsUsed >= 1 && colorsUsed <= (1u << bits)) ? colorsUsed : 1u << bits;
        if (paletteAt + colors * entryBytes > in.size)
            return r;
    }
    // This also keeps the subtraction below from wrapping around.
    if (offBits < paletteAt || offBits > in.size)
        return r;
    if (rle) {
        // Compressed data needs only a stated size that fits in the file; its codes are not read.
        r.layoutOk = imageSize > 0 && imageSize <= in.size - offBits;
        return r;
    }
    uint64_t rowBits = (uint64_t)width * bits;
    // Rows are padded to four bytes, but the last one may end unpadded. At width 3 and 24 bits,
    // the stride is 12 and the last row needs 9.
    uint64_t stride = (rowBits + 31) / 32 * 4;
    if (offBits + stride * (uint64_t)(height - 1) + (rowBits + 7) / 8 > in.size)
        return r;
    r.layoutOk = true;
    // 32-bit masks are decoded only when they match the byte order of uncompressed pixels, so the
    // loop below needs no mask handling.
    if (bits == 16 || (bitfields && (bits != 32 || !plainMasks)))
        return r;
    r.decodable = true;
    r.width = width;
    r.height = height;
    for (int64_t y = 0; y < height; y++) {
        // A positive height means the file stores the bottom row first.
        uint64_t rowAt = offBits + stride * (uint64_t)(topDown ? y : height - 1 - y);
        for (int64_t x = 0; x < width; x++) {
            const uint8_t* bgr;
            if (bits >= 24) {
                bgr = in.data + rowAt + (uint64_t)x * (bits / 8);
            } else {
                uint64_t firstBit = (uint64_t)x * bits;
                uint8_t byte = in.data[rowAt + firstBit / 8];
                // The leftmost pixel is in the high bits. At 4 bits, x = 1 and byte 0xAB, the
                // shift and mask give 0xB0, then 0xB.
                unsigned index = (byte << (firstBit % 8) & 0xFF) >> (8 - bits);
                // A palette shorter than the depth allows can be overrun by an index; such a pixel
                // is black.
                if (index >= colors) {
                    r.pixels.push_back(0);
                    continue;
                }
                bgr = in.data + paletteAt + index * entryBytes;
            }
            r.pixels.push_back((uint32_t)bgr[2] << 16 | (uint32_t)bgr[1] << 8 | bgr[0]);
        }
    }
    return r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that ASan sees any read past the end.
    uint8_t* copy = (uint8_t*)malloc(size ? size : 1);
    // Empty input may come with a null pointer, which memcpy must not get.
    if (size)
        memcpy(copy, data, size);
    Reading model = modelRead(Bytes{copy, size});

    const char* why = nullptr;
    int laidOut = checkBmpLayout(copy, size, &why);
    // A reason must be set exactly when the layout is refused.
    if (laidOut != (int)model.layoutOk || (laidOut ? why != nullptr : why == nullptr))
        fuzzFail("checkBmpLayout differs from the model");

    // Starting from -1 shows whether a refusal really clears the sizes.
    BmpImage image{-1, -1, nullptr};
    why = nullptr;
    int decoded = decodeBmp(copy, size, &image, &why);
    // Freed before the pixels are compared, so an image still pointing into the input would be
    // caught by ASan.
    free(copy);
    if (decoded != (int)model.decodable)
        fuzzFail("decodeBmp result differs from the model", why ? why : "");
    if (!decoded) {
        if (!why || image.width || image.height || image.pixels)
            fuzzFail("a refused BMP leaves a reason and an empty image");
        return 0;
    }
    if (why || image.width != model.width || image.height != model.height)
        fuzzFail("decodeBmp size differs from the model");
    // The sizes were matched first, so both sides should hold the same number of four-byte pixels.
    if (memcmp(image.pixels, model.pixels.data(), model.pixels.size() * 4) != 0)
        fuzzFail("decodeBmp pixels differ from the model");
    freeBmpImage(&image);
    if (image.pixels || image.width || image.height)
        fuzzFail("freeBmpImage leaves the image empty");
    return 0;
}

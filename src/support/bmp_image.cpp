#include "support/bmp_image.h"

#include <cstdlib>

namespace {
const size_t fileHeaderSize = 14;
const size_t coreHeaderSize = 12;
const size_t infoHeaderSize = 40;
const size_t largestHeaderSize = 124;
const uint32_t biRgb = 0;
const uint32_t biBitfields = 3;

uint32_t readU16(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8;
}

uint32_t readU32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

int refuse(BmpImage* image, const char** why, const char* reason) {
    *image = BmpImage{};
    *why = reason;
    return 0;
}

uint32_t rgb(uint8_t blue, uint8_t green, uint8_t red) {
    return (uint32_t)red << 16 | (uint32_t)green << 8 | blue;
}
} // namespace

int decodeBmp(const uint8_t* data, size_t size, BmpImage* image, const char** why) {
    if (!data || size < fileHeaderSize + 4)
        return refuse(image, why, "file too short for a BMP header");
    if (data[0] != 'B' || data[1] != 'M')
        return refuse(image, why, "not a BMP file (no BM signature)");
    uint64_t pixelOffset = readU32(data + 10);
    uint64_t headerSize = readU32(data + 14);
    if (headerSize != coreHeaderSize &&
        (headerSize < infoHeaderSize || headerSize > largestHeaderSize))
        return refuse(image, why, "unknown BMP header size");
    if (fileHeaderSize + headerSize > size)
        return refuse(image, why, "truncated BMP header");

    const uint8_t* header = data + fileHeaderSize;
    int core = headerSize == coreHeaderSize;
    int64_t width, height;
    uint32_t bitCount, compression = biRgb, colorsUsed = 0;
    if (core) {
        width = readU16(header + 4);
        height = readU16(header + 6);
        bitCount = readU16(header + 10);
    } else {
        width = (int32_t)readU32(header + 4);
        height = (int32_t)readU32(header + 8);
        bitCount = readU16(header + 14);
        compression = readU32(header + 16);
        colorsUsed = readU32(header + 32);
    }
    int topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0)
        return refuse(image, why, "BMP width or height is zero or negative");
    if (width > bmpMaxSide || height > bmpMaxSide)
        return refuse(image, why, "BMP width or height too large");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return refuse(image, why, "unsupported bits per pixel (1, 4, 8, 24 or 32 only)");

    uint64_t masksSize = 0;
    if (compression == biBitfields && bitCount == 32) {
        // Only the masks that mean plain 8-bit blue, green and red bytes.
        if (fileHeaderSize + infoHeaderSize + 12 > size)
            return refuse(image, why, "truncated BMP color masks");
        const uint8_t* masks = header + infoHeaderSize;
        if (readU32(masks) != 0xFF0000 || readU32(masks + 4) != 0xFF00 ||
            readU32(masks + 8) != 0xFF)
            return refuse(image, why, "unsupported BMP color masks");
        if (headerSize == infoHeaderSize)
            masksSize = 12;
    } else if (compression != biRgb) {
        return refuse(image, why, "compressed BMP files are not supported");
    }

    // The palette: 4 bytes an entry (3 with the old core header), right after the header.
    uint64_t paletteStart = fileHeaderSize + headerSize + masksSize;
    uint64_t paletteCount = 0;
    unsigned entrySize = core ? 3 : 4;
    if (bitCount <= 8) {
        uint64_t most = (uint64_t)1 << bitCount;
        paletteCount = colorsUsed == 0 || colorsUsed > most ? most : colorsUsed;
        if (paletteStart + paletteCount * entrySize > size)
            return refuse(image, why, "truncated BMP palette");
    }

    uint64_t stride = ((uint64_t)width * bitCount + 31) / 32 * 4;
    uint64_t lastRowBytes = ((uint64_t)width * bitCount + 7) / 8;
    if (pixelOffset < paletteStart || pixelOffset > size ||
        stride * (uint64_t)(height - 1) + lastRowBytes > size - pixelOffset)
        return refuse(image, why, "truncated BMP pixel data");

    uint32_t* pixels = (uint32_t*)malloc((size_t)(width * height) * sizeof(uint32_t));
    if (!pixels)
        return refuse(image, why, "not enough memory for the BMP pixels");
    uint32_t palette[256] = {};
    for (uint64_t i = 0; i < paletteCount; i++) {
        const uint8_t* entry = data + paletteStart + i * entrySize;
        palette[i] = rgb(entry[0], entry[1], entry[2]);
    }

    for (int64_t y = 0; y < height; y++) {
        const uint8_t* row = data + pixelOffset + stride * (uint64_t)(topDown ? y : height - 1 - y);
        uint32_t* out = pixels + y * width;
        for (int64_t x = 0; x < width; x++) {
            if (bitCount == 24) {
                out[x] = rgb(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
            } else if (bitCount == 32) {
                out[x] = rgb(row[x * 4], row[x * 4 + 1], row[x * 4 + 2]);
            } else {
                // Palette indexes, the leftmost pixel in the byte's high bits.
                uint64_t bit = (uint64_t)x * bitCount;
                unsigned shift = 8 - bitCount - (unsigned)(bit % 8);
                unsigned index = (row[bit / 8] >> shift) & ((1u << bitCount) - 1);
                out[x] = index < paletteCount ? palette[index] : 0;
            }
        }
    }
    image->width = (int32_t)width;
    image->height = (int32_t)height;
    image->pixels = pixels;
    *why = nullptr;
    return 1;
}

void freeBmpImage(BmpImage* image) {
    if (!image)
        return;
    free(image->pixels);
    *image = BmpImage{};
}

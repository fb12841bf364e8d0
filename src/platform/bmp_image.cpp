#include "platform/bmp_image.h"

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

namespace {
const uint32_t biRle8 = 1;
const uint32_t biRle4 = 2;

// What the headers say, every size already checked against the data.
struct BmpLayout {
    int64_t width, height;
    int topDown, core;
    uint32_t bitCount, compression;
    uint64_t paletteStart, paletteCount, pixelOffset, stride;
    int plainMasks; // bit fields that mean plain blue, green and red bytes
};

int readLayout(const uint8_t* data, size_t size, BmpLayout* layout, const char** why) {
    *layout = BmpLayout{};
    if (!data || size < fileHeaderSize + 4)
        return (*why = "file too short for a BMP header"), 0;
    if (data[0] != 'B' || data[1] != 'M')
        return (*why = "not a BMP file (no BM signature)"), 0;
    layout->pixelOffset = readU32(data + 10);
    uint64_t headerSize = readU32(data + 14);
    if (headerSize != coreHeaderSize &&
        (headerSize < infoHeaderSize || headerSize > largestHeaderSize))
        return (*why = "unknown BMP header size"), 0;
    if (fileHeaderSize + headerSize > size)
        return (*why = "truncated BMP header"), 0;

    const uint8_t* header = data + fileHeaderSize;
    layout->core = headerSize == coreHeaderSize;
    uint32_t colorsUsed = 0, imageSize = 0;
    if (layout->core) {
        layout->width = readU16(header + 4);
        layout->height = readU16(header + 6);
        layout->bitCount = readU16(header + 10);
    } else {
        layout->width = (int32_t)readU32(header + 4);
        layout->height = (int32_t)readU32(header + 8);
        layout->bitCount = readU16(header + 14);
        layout->compression = readU32(header + 16);
        imageSize = readU32(header + 20);
        colorsUsed = readU32(header + 32);
    }
    layout->topDown = layout->height < 0;
    if (layout->topDown)
        layout->height = -layout->height;
    if (layout->width <= 0 || layout->height <= 0)
        return (*why = "BMP width or height is zero or negative"), 0;
    if (layout->width > bmpMaxSide || layout->height > bmpMaxSide)
        return (*why = "BMP width or height too large"), 0;
    uint32_t bits = layout->bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return (*why = "BMP bits per pixel not 1, 4, 8, 16, 24 or 32"), 0;

    uint64_t masksSize = 0;
    if (layout->compression == biBitfields && (bits == 16 || bits == 32)) {
        if (fileHeaderSize + infoHeaderSize + 12 > size)
            return (*why = "truncated BMP color masks"), 0;
        const uint8_t* masks = header + infoHeaderSize;
        layout->plainMasks = readU32(masks) == 0xFF0000 && readU32(masks + 4) == 0xFF00 &&
                             readU32(masks + 8) == 0xFF;
        if (headerSize == infoHeaderSize)
            masksSize = 12;
    } else if (layout->compression != biRgb && !(layout->compression == biRle8 && bits == 8) &&
               !(layout->compression == biRle4 && bits == 4)) {
        return (*why = "unknown BMP compression"), 0;
    }

    // The palette: 4 bytes an entry (3 with the old core header), right after the header.
    layout->paletteStart = fileHeaderSize + headerSize + masksSize;
    unsigned entrySize = layout->core ? 3 : 4;
    if (bits <= 8) {
        uint64_t most = (uint64_t)1 << bits;
        layout->paletteCount = colorsUsed == 0 || colorsUsed > most ? most : colorsUsed;
        if (layout->paletteStart + layout->paletteCount * entrySize > size)
            return (*why = "truncated BMP palette"), 0;
    }

    if (layout->pixelOffset < layout->paletteStart || layout->pixelOffset > size)
        return (*why = "truncated BMP pixel data"), 0;
    uint64_t available = size - layout->pixelOffset;
    if (layout->compression == biRle8 || layout->compression == biRle4) {
        if (imageSize == 0 || imageSize > available)
            return (*why = "truncated BMP pixel data"), 0;
        return 1;
    }
    layout->stride = ((uint64_t)layout->width * bits + 31) / 32 * 4;
    uint64_t lastRowBytes = ((uint64_t)layout->width * bits + 7) / 8;
    if (layout->stride * (uint64_t)(layout->height - 1) + lastRowBytes > available)
        return (*why = "truncated BMP pixel data"), 0;
    return 1;
}
} // namespace

int checkBmpLayout(const uint8_t* data, size_t size, const char** why) {
    BmpLayout layout;
    if (!readLayout(data, size, &layout, why))
        return 0;
    *why = nullptr;
    return 1;
}

int decodeBmp(const uint8_t* data, size_t size, BmpImage* image, const char** why) {
    BmpLayout layout;
    *image = BmpImage{};
    if (!readLayout(data, size, &layout, why))
        return 0;
    if (layout.bitCount == 16)
        return refuse(image, why, "16-bit BMP files are not supported");
    if (layout.compression == biBitfields && (layout.bitCount != 32 || !layout.plainMasks))
        return refuse(image, why, "unsupported BMP color masks");
    if (layout.compression != biRgb && layout.compression != biBitfields)
        return refuse(image, why, "compressed BMP files are not supported");
    int64_t width = layout.width, height = layout.height;
    uint32_t bitCount = layout.bitCount;
    uint64_t paletteCount = layout.paletteCount, stride = layout.stride;
    uint64_t pixelOffset = layout.pixelOffset, paletteStart = layout.paletteStart;
    int topDown = layout.topDown;
    unsigned entrySize = layout.core ? 3 : 4;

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

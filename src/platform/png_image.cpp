#include "platform/png_image.h"

#include "platform/stb_image_config.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <stb_image.h>

namespace {
const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t readBe32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

int sizeFits(int64_t width, int64_t height) {
    return width <= bmpMaxSide && height <= bmpMaxSide && width * height <= pngMaxPixels;
}

// Whether every chunk up to IEND lies within the file, and how many IDAT chunks are empty.
// This stb_image takes a chunk's declared length on trust (a tiny file that declares a 2 GiB
// chunk has it take that much memory) and copies from a null buffer for an empty IDAT.
bool chunksFit(const uint8_t* data, size_t size, int* emptyData) {
    *emptyData = 0;
    for (size_t at = 8;;) {
        if (size - at < 12 || readBe32(data + at) > size - at - 12)
            return false;
        uint32_t length = readBe32(data + at);
        if (memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        if (length == 0 && memcmp(data + at + 4, "IDAT", 4) == 0)
            ++*emptyData;
        at += 12 + (size_t)length;
    }
}

// A copy of the file without its empty IDAT chunks, whose chunks all fit: the image data is the
// IDATs' bytes run together, so an empty one adds nothing.
uint8_t* withoutEmptyData(const uint8_t* data, size_t size, size_t* newSize) {
    uint8_t* copy = static_cast<uint8_t*>(malloc(size));
    if (!copy)
        return nullptr;
    memcpy(copy, data, 8);
    size_t out = 8, at = 8;
    bool ended = false;
    while (!ended) {
        size_t chunk = 12 + (size_t)readBe32(data + at);
        ended = memcmp(data + at + 4, "IEND", 4) == 0;
        if (!(chunk == 12 && memcmp(data + at + 4, "IDAT", 4) == 0)) {
            memcpy(copy + out, data + at, chunk);
            out += chunk;
        }
        at += chunk;
    }
    memcpy(copy + out, data + at, size - at);
    *newSize = out + size - at;
    return copy;
}

int refuse(BmpImage* image, const char** why, const char* reason) {
    *image = BmpImage{};
    *why = reason;
    return 0;
}
} // namespace

int isPngData(const uint8_t* data, size_t size) {
    return data && size >= sizeof pngSignature &&
           memcmp(data, pngSignature, sizeof pngSignature) == 0;
}

int decodePng(const uint8_t* data, size_t size, BmpImage* image, const char** why) {
    if (!isPngData(data, size))
        return refuse(image, why, "not a PNG file");
    if (size > (size_t)INT_MAX)
        return refuse(image, why, "the PNG file is too large");
    // The header's own words first: the decoder calls a size beyond its limit damaged.
    if (size >= 24 && memcmp(data + 12, "IHDR", 4) == 0 &&
        !sizeFits(readBe32(data + 16), readBe32(data + 20)))
        return refuse(image, why, "the PNG's declared size is too large for a splash");
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, (int)size, &width, &height, &channels))
        return refuse(image, why, "the PNG file's header is damaged");
    if (width <= 0 || height <= 0 || !sizeFits(width, height))
        return refuse(image, why, "the PNG's declared size is too large for a splash");
    int emptyData = 0;
    if (!chunksFit(data, size, &emptyData))
        return refuse(image, why, "the PNG file is damaged or cut short");
    size_t cleanSize = 0;
    uint8_t* clean = emptyData ? withoutEmptyData(data, size, &cleanSize) : nullptr;
    if (emptyData && !clean)
        return refuse(image, why, "not enough memory for the PNG pixels");
    uint8_t* rgba =
        clean ? stbi_load_from_memory(clean, (int)cleanSize, &width, &height, &channels, 4)
              : stbi_load_from_memory(data, (int)size, &width, &height, &channels, 4);
    free(clean);
    if (!rgba)
        return refuse(image, why, "the PNG file is damaged or cut short");
    uint32_t* pixels = (uint32_t*)malloc((size_t)width * (size_t)height * sizeof(uint32_t));
    if (!pixels) {
        stbi_image_free(rgba);
        return refuse(image, why, "not enough memory for the PNG pixels");
    }
    size_t count = (size_t)width * (size_t)height;
    for (size_t i = 0; i < count; i++) {
        const uint8_t* p = rgba + i * 4;
        pixels[i] = (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    stbi_image_free(rgba);
    image->width = width;
    image->height = height;
    image->pixels = pixels;
    *why = nullptr;
    return 1;
}

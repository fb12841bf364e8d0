// Decoding of Windows BMP files into plain pixels, for platforms without a bitmap loader of
// their own. Uncompressed forms only: 24 and 32 bits per pixel, and 1, 4 or 8 bits with a
// palette; rows stored bottom-up or top-down. Every size in the file is checked against the
// data before it is used, so a truncated or lying file is refused, never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>

struct BmpImage {
    int32_t width;
    int32_t height;
    // width * height pixels as 0x00RRGGBB, top row first; malloc'd, owned by the image.
    uint32_t* pixels;
};

// The largest width or height accepted (what a window system can show).
const int32_t bmpMaxSide = 16384;

// Decodes the file's bytes into *image. Returns 1 on success; 0 with *why set to a static text
// saying what is wrong (the image is then left empty).
int decodeBmp(const uint8_t* data, size_t size, BmpImage* image, const char** why);
void freeBmpImage(BmpImage* image);
// Whether the file is a BMP whose headers, palette and pixel data all lie within its bytes,
// whatever its form (16-bit and run-length encoded files too, which decodeBmp refuses). For a
// platform with a BMP loader of its own, which may accept cut files. 0 with *why when not.
int checkBmpLayout(const uint8_t* data, size_t size, const char** why);

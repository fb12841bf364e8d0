// Decoding of PNG files into plain pixels with their alpha channel, for the splash. The
// declared size is checked before any pixel memory is taken, so a small file that claims a
// huge image is refused at once.
#pragma once

#include "platform/bmp_image.h"

#include <cstddef>
#include <cstdint>

// The most pixels accepted: a 4096 x 4096 splash, 64 MiB decoded.
const int64_t pngMaxPixels = 4096LL * 4096;

// Whether the bytes start with the PNG signature.
int isPngData(const uint8_t* data, size_t size);
// Decodes the file's bytes into *image, pixels as 0xAARRGGBB with straight (not premultiplied)
// alpha. Returns 1 on success; 0 with *why set to a static text saying what is wrong.
int decodePng(const uint8_t* data, size_t size, BmpImage* image, const char** why);

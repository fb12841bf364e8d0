// Raw deflate (zip's method 8), by the stb_image inflater that the PNG decoder carries anyway.
#pragma once

#include <cstddef>
#include <cstdint>

// Unpacks packed into out, which holds outSize bytes. The number of bytes unpacked, or -1 when
// the data is damaged or unpacks to more than outSize.
int64_t inflateRaw(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t outSize);

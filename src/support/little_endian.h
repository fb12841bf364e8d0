// Little-endian fields of the binary files the core reads (zip directories, runtime images,
// message frames), from bytes the caller has checked are there.
#pragma once

#include <cstdint>

inline uint16_t readLe16(const uint8_t* b) {
    return (uint16_t)(b[0] | (b[1] << 8));
}

inline uint32_t readLe32(const uint8_t* b) {
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

inline uint64_t readLe64(const uint8_t* b) {
    return (uint64_t)readLe32(b) | (uint64_t)readLe32(b + 4) << 32;
}

// Little-endian fields of the binary formats the core and the kit read and write (zip
// directories, runtime images, message frames, PE resources), at bytes the caller has checked
// are there.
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

inline void writeLe16(uint8_t* b, uint16_t v) {
    b[0] = (uint8_t)v;
    b[1] = (uint8_t)(v >> 8);
}

inline void writeLe32(uint8_t* b, uint32_t v) {
    writeLe16(b, (uint16_t)v);
    writeLe16(b + 2, (uint16_t)(v >> 16));
}

// Little-endian fields of the binary formats the kit reads and writes (PE, ICO, zip), each
// access checked against the buffer: a read beyond its end gives 0 and a write beyond it is
// dropped and remembered, so that no field of a hostile file can reach outside the bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Whether size bytes from at lie within the buffer.
inline bool fits(const std::vector<uint8_t>& b, uint64_t at, uint64_t size) {
    return at <= b.size() && size <= b.size() - at;
}

inline uint16_t get16(const std::vector<uint8_t>& b, uint64_t at) {
    if (!fits(b, at, 2))
        return 0;
    return (uint16_t)(b[at] | (b[at + 1] << 8));
}

inline uint32_t get32(const std::vector<uint8_t>& b, uint64_t at) {
    if (!fits(b, at, 4))
        return 0;
    return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) |
           ((uint32_t)b[at + 3] << 24);
}

// Appends, which cannot miss.
inline void add16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

inline void add32(std::vector<uint8_t>& b, uint32_t v) {
    add16(b, (uint16_t)v);
    add16(b, (uint16_t)(v >> 16));
}

// Writes into a buffer of a fixed size; overrun says that one did not fit (and was dropped).
struct ByteWriter {
    std::vector<uint8_t>& bytes;
    bool overrun;
};

inline void putBytes(ByteWriter& w, uint64_t at, const void* data, uint64_t size) {
    if (!fits(w.bytes, at, size)) {
        w.overrun = true;
        return;
    }
    if (size)
        memcpy(&w.bytes[at], data, size);
}

inline void putZeros(ByteWriter& w, uint64_t at, uint64_t size) {
    if (!fits(w.bytes, at, size)) {
        w.overrun = true;
        return;
    }
    if (size)
        memset(&w.bytes[at], 0, size);
}

inline void put16(ByteWriter& w, uint64_t at, uint16_t v) {
    uint8_t field[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    putBytes(w, at, field, 2);
}

inline void put32(ByteWriter& w, uint64_t at, uint32_t v) {
    uint8_t field[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    putBytes(w, at, field, 4);
}

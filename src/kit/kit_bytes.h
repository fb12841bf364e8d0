// Little-endian fields of the binary formats the kit reads and writes (PE, ICO, zip), through
// the core's field readers, each access checked against the buffer: a read beyond its end gives 0
// and a write beyond it is dropped and remembered, so that no field of a hostile file can reach
// outside the bytes.
#pragma once

#include "support/little_endian.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Whether size bytes from at lie within the buffer.
inline bool fits(const std::vector<uint8_t>& b, uint64_t at, uint64_t size) {
    return at <= b.size() && size <= b.size() - at;
}

inline uint16_t get16(const std::vector<uint8_t>& b, uint64_t at) {
    return fits(b, at, 2) ? readLe16(&b[at]) : 0;
}

inline uint32_t get32(const std::vector<uint8_t>& b, uint64_t at) {
    return fits(b, at, 4) ? readLe32(&b[at]) : 0;
}

// Appends, which cannot miss.
inline void add16(std::vector<uint8_t>& b, uint16_t v) {
    uint8_t field[2];
    writeLe16(field, v);
    b.insert(b.end(), field, field + 2);
}

inline void add32(std::vector<uint8_t>& b, uint32_t v) {
    uint8_t field[4];
    writeLe32(field, v);
    b.insert(b.end(), field, field + 4);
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
    uint8_t field[2];
    writeLe16(field, v);
    putBytes(w, at, field, 2);
}

inline void put32(ByteWriter& w, uint64_t at, uint32_t v) {
    uint8_t field[4];
    writeLe32(field, v);
    putBytes(w, at, field, 4);
}

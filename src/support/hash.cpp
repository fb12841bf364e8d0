#include "support/hash.h"

uint64_t fnv1a(uint64_t hash, const void* data, size_t size) {
    const unsigned char* bytes = (const unsigned char*)data;
    for (size_t i = 0; i < size; i++) {
        hash ^= bytes[i];
        hash *= fnv1aPrime;
    }
    return hash;
}

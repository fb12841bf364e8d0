// FNV-1a, 64 bits: a hash that stays the same across builds, targets and runs, which a
// standard library hash does not promise. For names and keys, not for defence.
#pragma once

#include <cstddef>
#include <cstdint>

const uint64_t fnv1aOffset = 14695981039346656037ULL;
const uint64_t fnv1aPrime = 1099511628211ULL;

// The hash carried on over the bytes; start with fnv1aOffset.
uint64_t fnv1a(uint64_t hash, const void* data, size_t size);

// Heap sizing of a new VM: "-useMaxMemJvm" sets "-Xmx" itself and lowers it, by the heap test,
// to what the process can really reserve.
#pragma once

#include "platform/platform.h"
#include "support/strings.h"

#include <cstdint>

// A size text with an optional K, M or G at its end; 0 for a missing or empty text, and a
// value beyond the 64-bit range is held at the nearest 64-bit limit.
int64_t parseMemSize(const char* text);

// Reports whether a reservation of that many bytes would succeed (1) or not (0).
typedef int (*HeapProbe)(uint64_t size);

// Bisection between the requested size and 0, each probe asked for the test size plus the
// reserve; ends when the largest good and the smallest bad size are less than 1 MiB apart.
// Returns the largest size that passed (0 when none did).
uint64_t runHeapTest(uint64_t requested, uint64_t reserve, HeapProbe probe);

// Appends, rewrites or removes "-Xmx" and appends "-Xms" on the option list, keeping the
// indexes of the last "-Xmx" and "-Xms" options (-1 for none) up to date.
void sizeJvmHeap(StringList* options, int* xmxIndex, int* xmsIndex,
                 HeapProbe probe = platformProbeHeap);

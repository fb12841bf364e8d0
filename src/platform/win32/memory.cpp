// Memory status and the heap probe on Windows.
#include "platform/platform.h"

#include <windows.h>

void platformGetMemoryStatus(PlatformMemoryStatus* status) {
    if (!status)
        return;
    MEMORYSTATUS ms;
    ms.dwLength = sizeof ms;
    GlobalMemoryStatus(&ms);
    status->memoryLoad = ms.dwMemoryLoad;
    status->totalPhys = ms.dwTotalPhys;
    status->availPhys = ms.dwAvailPhys;
    status->totalPageFile = ms.dwTotalPageFile;
    status->availPageFile = ms.dwAvailPageFile;
    status->totalVirtual = ms.dwTotalVirtual;
    status->availVirtual = ms.dwAvailVirtual;
}

// A nonzero maximum makes HeapCreate reserve that much contiguous address space, so success shows
// it was free at that moment. The heap is destroyed at once and nothing stays held.
int platformProbeHeap(uint64_t maxSize) {
    // With a 32-bit SIZE_T the cast would turn 4 GiB into 0, which asks for a growable heap.
    if (maxSize > (uint64_t)SIZE_MAX)
        return 0;
    HANDLE heap = HeapCreate(0, 1000, (SIZE_T)maxSize);
    if (!heap)
        return 0;
    HeapDestroy(heap);
    return 1;
}

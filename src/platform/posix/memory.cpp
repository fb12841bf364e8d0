// Memory status and the heap probe on Linux.
#include "platform/platform.h"

#include <cstdio>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {
// The 47-bit user address space of x86-64 Linux.
const uint64_t userAddressSpace = 1ULL << 47;

uint64_t currentVirtualSize() {
    unsigned long pages = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        fclose(f);
    }
    return (uint64_t)pages * (uint64_t)sysconf(_SC_PAGESIZE);
}

// What a 64-bit HotSpot VM (JDK 17 to 25, defaults) reserves beside a heap of that size,
// measured under ulimit -v: 1 GiB of compressed class space, 240 MiB of code cache, and about
// 1.25 GiB for metaspace, the CDS archive, thread stacks and the C library's per-thread malloc
// arenas (64 MiB each), plus the collector's side tables, about 3% of the heap.
uint64_t jvmSideReserve(uint64_t heap) {
    const uint64_t MiB = 1024 * 1024;
    return 1024 * MiB + 240 * MiB + 1280 * MiB + heap / 32;
}
} // namespace

void platformGetMemoryStatus(PlatformMemoryStatus* status) {
    if (!status)
        return;
    *status = PlatformMemoryStatus{};
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        uint64_t unit = info.mem_unit ? info.mem_unit : 1;
        status->totalPhys = (uint64_t)info.totalram * unit;
        status->availPhys = (uint64_t)(info.freeram + info.bufferram) * unit;
        status->totalPageFile = status->totalPhys + (uint64_t)info.totalswap * unit;
        status->availPageFile = status->availPhys + (uint64_t)info.freeswap * unit;
        if (status->totalPhys)
            status->memoryLoad = (uint32_t)(100 - status->availPhys * 100 / status->totalPhys);
    }
    status->totalVirtual = userAddressSpace;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        (uint64_t)limit.rlim_cur < userAddressSpace)
        status->totalVirtual = limit.rlim_cur;
    uint64_t used = currentVirtualSize();
    status->availVirtual = used < status->totalVirtual ? status->totalVirtual - used : 0;
}

int platformProbeHeap(uint64_t maxSize) {
    if (maxSize == 0 || maxSize > (uint64_t)SIZE_MAX - jvmSideReserve(maxSize))
        return 0;
    // An address-space reservation, like a private heap's: it fails under ulimit -v. A 64-bit
    // JVM reserves much beside its heap, so the probe asks for that too.
    size_t size = (size_t)(maxSize + jvmSideReserve(maxSize));
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return 0;
    munmap(p, size);
    return 1;
}

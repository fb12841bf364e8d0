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
    if (maxSize == 0 || maxSize > (uint64_t)SIZE_MAX)
        return 0;
    // An address-space reservation, like a private heap's: it fails under ulimit -v.
    void* p = mmap(nullptr, (size_t)maxSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    if (p == MAP_FAILED)
        return 0;
    munmap(p, (size_t)maxSize);
    return 1;
}

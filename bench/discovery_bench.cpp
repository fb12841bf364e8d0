// Timings inside one process, for scripts/bench:
//   discovery_bench discovery <dir> <rounds>
//     the class-path scan of <dir> (its "_jar" subdirectories and ".jar" files) against a bare
//     walk of the same tree, in turn; prints the median of each and of the round-by-round ratio
//   discovery_bench heap <rounds>
//     the heap sizing step as "-useMaxMemJvm" runs it (the physical memory, then the heap
//     test); prints the median time and the -Xmx it settled on
#include "jvm/heap_size.h"
#include "platform/platform.h"
#include "settings/class_path.h"
#include "settings/prog_args.h"
#include "support/strings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Every entry of the tree visited once, nothing kept: the least any discovery must do.
size_t bareWalk(const char* dir) {
    size_t entries = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        (void)entry;
        entries++;
    }
    return entries;
}

size_t countEntries(const char* list) {
    size_t n = list && *list ? 1 : 0;
    for (const char* p = list; p && *p; p++)
        n += *p == platformListSeparator;
    return n;
}

int discovery(const char* dir, int rounds) {
    std::vector<double> scans, walks, ratios;
    size_t listed = 0, walked = 0;
    for (int i = 0; i < rounds + 1; i++) {
        char* list = nullptr;
        auto start = std::chrono::steady_clock::now();
        appendPathEntries(&list, dir, "_jar", ".jar");
        double scan = millisecondsSince(start);
        listed = countEntries(list);
        strFree(&list);
        start = std::chrono::steady_clock::now();
        walked = bareWalk(dir);
        double walk = millisecondsSince(start);
        if (i == 0)
            continue; // warm-up: the first round fills the caches
        scans.push_back(scan);
        walks.push_back(walk);
        ratios.push_back(scan / walk);
    }
    printf("discovery_ms=%.3f walk_ms=%.3f ratio=%.3f listed=%zu walked=%zu\n", median(scans),
           median(walks), median(ratios), listed, walked);
    return 0;
}

int heap(int rounds) {
    // The step as the launcher takes it for "-useMaxMemJvm" without a size.
    strListAdd(&progArgs.count, &progArgs.items, "discovery_bench", "-useMaxMemJvm",
               (const char*)nullptr);
    std::vector<double> times;
    std::string xmx;
    for (int i = 0; i < rounds; i++) {
        StringList options = {};
        int xmxIndex = -1, xmsIndex = -1;
        auto start = std::chrono::steady_clock::now();
        sizeJvmHeap(&options, &xmxIndex, &xmsIndex);
        times.push_back(millisecondsSince(start));
        xmx = xmxIndex >= 0 ? options.items[xmxIndex] : "none";
        strListFree(&options.count, &options.items);
    }
    printf("heap_ms=%.3f xmx=%s\n", median(times), xmx.c_str());
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "discovery") == 0)
        return discovery(argv[2], atoi(argv[3]));
    if (argc == 3 && strcmp(argv[1], "heap") == 0)
        return heap(atoi(argv[2]));
    fprintf(stderr, "usage: discovery_bench discovery <dir> <rounds> | heap <rounds>\n");
    return 2;
}

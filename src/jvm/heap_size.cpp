/*
 * Turns "-useMaxMemJvm" into an "-Xmx" option and, unless "-noXmxTest" is given, checks that such
 * a heap can be had. sizeJvmHeap appends the option, then testXmx has runHeapTest bisect for a
 * size that can be reserved together with some extra memory. The result either replaces the
 * option's text or, when too small, removes the option. Only after a successful test can deriveXms
 * add an "-Xms" as a share of the tested size. The caller's two indexes, -1 for an absent option,
 * are kept in step with the option list throughout.
 */
#include "jvm/heap_size.h"

#include "settings/options.h"
#include "support/log.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {
const uint64_t MiB = 1048576;
// Added to each probed size but never to the resulting "-Xmx": a heap passes only if this much
// memory is left beside it.
const uint64_t defaultReserve = 128 * MiB;
// A tested "-Xmx" or a derived "-Xms" must be larger than this to be used.
const uint64_t smallestHeap = 10 * MiB;
const char* const topic = "createJvm";

int isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The leading decimal integer, as strtoll reads it: no digits give 0, and a number beyond
// the 64-bit range is held at the limit on its side.
int64_t parseLeadingInteger(const char* text) {
    const char* p = text;
    while (isSpace(*p))
        p++;
    int negative = 0;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The negative side reaches one further, since INT64_MIN has no positive counterpart in 64
    // bits.
    const uint64_t limit = negative ? (uint64_t)INT64_MAX + 1 : (uint64_t)INT64_MAX;
    uint64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        uint64_t digit = (uint64_t)(*p - '0');
        // Compared before multiplying, so the product cannot wrap. Once the limit is reached,
        // further digits leave it there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (!negative)
        return (int64_t)magnitude;
    // A magnitude of INT64_MAX + 1 cannot be negated as an int64_t, so INT64_MIN is returned
    // directly.
    return magnitude > (uint64_t)INT64_MAX ? INT64_MIN : -(int64_t)magnitude;
}

// Sizes here never exceed INT64_MAX, so the sum fits; it is held at INT64_MAX, a size no
// probe can reserve.
uint64_t saturatedSum(uint64_t a, uint64_t b) {
    uint64_t sum = a + b;
    return sum > (uint64_t)INT64_MAX ? (uint64_t)INT64_MAX : sum;
}

void logMiB(const char* label, uint64_t bytes) {
    // Whole MiB, rounded down: 1.5 MiB is logged as 1.
    logInt64(label, (int64_t)(bytes / MiB));
}

void logMemoryStatus(const PlatformMemoryStatus& status) {
    logMessage("### GlobalMemoryStatus ###");
    logInt64("# Memory Load [MB]", status.memoryLoad);
    logMiB("# Total Phys [MB]", status.totalPhys);
    logMiB("# Avail Phys [MB]", status.availPhys);
    logMiB("# Total PageFile [MB]", status.totalPageFile);
    logMiB("# Avail PageFile [MB]", status.availPageFile);
    logMiB("# Total Virtual [MB]", status.totalVirtual);
    logMiB("# Avail Virtual [MB]", status.availVirtual);
    logMessage("#############################");
}

void formatSizeOption(char* buf, size_t size, const char* prefix, uint64_t bytes) {
    // A plain byte count without a unit letter, which parseMemSize reads back unchanged. With
    // sizes up to INT64_MAX the longest text is 4 + 19 characters, which fits the callers' 32
    // bytes.
    snprintf(buf, size, "%s%" PRIu64, prefix, bytes);
}

// Part A: the size that "-useMaxMemJvm" asks for, or the physical memory.
uint64_t maxMemorySize(const char* value, int logging) {
    if (value) {
        int64_t parsed = parseMemSize(value);
        // 0 or below cannot be a heap size: treated like no size at all.
        if (parsed > 0)
            return (uint64_t)parsed;
        if (logging) {
            logString("Malformed size specifier for argument -useMaxMemJvm", value);
            logMessage("Assuming -useMaxMemJvm was meant to specify maximum available memory");
        }
    }
    // Reached without a value as well as after a malformed one. Zeroed first, so a field the
    // platform call leaves unset reads as 0.
    PlatformMemoryStatus status{};
    platformGetMemoryStatus(&status);
    if (logging)
        logMemoryStatus(status);
    return status.totalPhys > (uint64_t)INT64_MAX ? (uint64_t)INT64_MAX : status.totalPhys;
}

// 128 MiB plus "-reserveExtraJvmMem", held in 64 bits.
uint64_t heapTestReserve(int logging) {
    // The option can only raise the reserve: "64m" gives 192 MiB, while 0, a negative size or text
    // without digits leaves 128 MiB.
    uint64_t reserve = defaultReserve;
    char* extra = nullptr;
    if (getOptionValue("-reserveExtraJvmMem", &extra)) {
        int64_t parsed = parseMemSize(extra);
        if (parsed > 0)
            reserve = saturatedSum(reserve, (uint64_t)parsed);
        else if (logging)
            logString("Malformed size specifier for argument -reserveExtraJvmMem", extra);
    }
    strFree(&extra);
    return reserve;
}

// Part C, after "-Xmx" was rewritten: "-Xms" as a percentage of the tested size.
void deriveXms(StringList* options, int* xmsIndex, uint64_t testSize, int logging) {
    char* ratioText = nullptr;
    if (!getOptionValue("-autoXmsRatio", &ratioText))
        return;
    int64_t ratio = parseLeadingInteger(ratioText);
    if (ratio > INT32_MAX)
        ratio = INT32_MAX;
    else if (ratio < INT32_MIN)
        ratio = INT32_MIN;
    // The ratio ends up within 0 to 100, so the derived "-Xms" can never exceed "-Xmx": 250
    // becomes 100 and -5 becomes 0.
    if (ratio > 100 || ratio < 0) {
        ratio = ratio > 100 ? 100 : 0;
        if (logging)
            logInt64("autoXmsRatio argument adjusted to", ratio);
    }
    if (logging) {
        if (*xmsIndex == -1)
            logString("Calculating a -Xms parameter size from autoXmsRatio argument", ratioText);
        else
            logMessage("Ignoring autoXmsRatio option because -Xms was specified");
    }
    strFree(&ratioText);
    // An "-Xms" already in the list wins. The check comes after the logging so that the ignored
    // ratio is still reported.
    if (*xmsIndex != -1)
        return;
    // ratio * testSize / 100, rounded down, without overflowing 64 bits.
    uint64_t r = (uint64_t)ratio;
    // Whole hundreds and remainder are scaled apart, which gives the exact rounded-down result:
    // 1050 at 50 percent is 10 * 50 + 50 * 50 / 100 = 525.
    uint64_t xmsSize = testSize / 100 * r + testSize % 100 * r / 100;
    // Ten percent of 100 MiB is exactly 10 MiB and still too small: no "-Xms" is added, and the
    // index stays -1.
    if (xmsSize <= smallestHeap) {
        if (logging)
            logInt64("Calculated size for -Xms parameter too small", (int64_t)xmsSize);
        return;
    }
    char option[32];
    formatSizeOption(option, sizeof option, "-Xms", xmsSize);
    if (strListAdd(&options->count, &options->items, option, (const char*)nullptr))
        *xmsIndex = options->count - 1;
}

// Parts B to D, on the "-Xmx" option that Part A appended.
void testXmx(StringList* options, int* xmxIndex, int* xmsIndex, HeapProbe probe, int logging) {
    // Borrowed from the list, so it may be read only until strSet replaces the entry or
    // strListRemoveAt drops it.
    const char* xmx = options->items[*xmxIndex];
    int64_t requested = parseMemSize(xmx + 4);
    if (logging) {
        logString("Found -Xmx parameter", xmx);
        logInt64("Parsed 64-bit-value from -Xmx parameter", requested);
    }
    uint64_t reserve = heapTestReserve(logging);
    if (logging)
        logMiB("Reserving memory for JVM during heap test [MB]", reserve);

    // A size of 0 or below is not probed; it takes the failure path below.
    uint64_t testSize = requested > 0 ? runHeapTest((uint64_t)requested, reserve, probe) : 0;

    if (testSize > smallestHeap) {
        char option[32];
        formatSizeOption(option, sizeof option, "-Xmx", testSize);
        strSet(&options->items[*xmxIndex], option);
        if (logging) {
            logMiB("Heaptest was successful with reserved JVM memory for size [MB]",
                   saturatedSum(testSize, reserve));
            logMiB("Now using this value without reserved JVM memory for -Xmx parameter [MB]",
                   testSize);
            logString("Resulting -Xmx parameter", options->items[*xmxIndex]);
            if (*xmsIndex != -1)
                logString("Resulting -Xms parameter", options->items[*xmsIndex]);
        }
        deriveXms(options, xmsIndex, testSize, logging);
        if (logging && *xmsIndex != -1)
            logString("Resulting -Xms parameter", options->items[*xmsIndex]);
        return;
    }

    // Failure: written whatever the topics, and the JVM picks its own maximum heap.
    logString("Heaptest failed for -Xmx parameter", xmx);
    logInt64("Parsed 64-bit-value from -Xmx parameter", requested);
    logInt64("Reserved memory for JVM during heap test", (int64_t)reserve);
    logInt64("Last heaptest-value", (int64_t)saturatedSum(testSize, reserve));
    logInt64("Last -Xmx test-value", (int64_t)testSize);
    logMessage("Removing -Xmx parameter");
    // Kept because *xmxIndex is reset before the "-Xms" index is compared with the old position.
    int removed = *xmxIndex;
    if (!strListRemoveAt(removed, &options->count, options->items))
        return;
    *xmxIndex = -1;
    // Entries behind the removed one move down a place: with "-Xmx" at 4, an "-Xms" at 6 is now at
    // 5.
    if (*xmsIndex > removed)
        (*xmsIndex)--;
}
} // namespace

int64_t parseMemSize(const char* text) {
    if (!text || !*text)
        return 0;
    int64_t value = parseLeadingInteger(text);
    int64_t unit = 1;
    // Only the very last character selects the unit, and the number stops at the first non-digit:
    // "512m" is 536870912, "1.5g" is 1 GiB, and "512mb" is just 512 bytes.
    switch (text[strlen(text) - 1]) {
    case 'K':
    case 'k':
        unit = 1024;
        break;
    case 'M':
    case 'm':
        unit = 1048576;
        break;
    case 'G':
    case 'g':
        unit = 1073741824;
        break;
    default:
        break;
    }
    // Checked by division before multiplying, so an oversized value is held at the limit instead
    // of overflowing.
    if (value > INT64_MAX / unit)
        return INT64_MAX;
    if (value < INT64_MIN / unit)
        return INT64_MIN;
    return value * unit;
}

// Returns the largest size found to pass, to within 1 MiB, or 0 when none did. With 1024 MiB
// requested, 128 MiB reserved and probes passing up to 800 MiB, it tries 1024 (fails), 512
// (passes), 768 (fails), 640 (passes) and so on, ending at 672 MiB.
uint64_t runHeapTest(uint64_t requested, uint64_t reserve, HeapProbe probe) {
    if (!probe)
        probe = platformProbeHeap;
    int logging = isLogEnabled(topic);
    uint64_t testSize = requested > (uint64_t)INT64_MAX ? (uint64_t)INT64_MAX : requested;
    uint64_t lastGood = 0;
    // Not known to fail yet: if the first probe passes, both bounds are equal and the loop ends
    // with the full request.
    uint64_t lastBad = testSize;
    while (testSize > 0) {
        uint64_t probeSize = saturatedSum(testSize, reserve);
        if (logging)
            logMiB("Trying to create private heap with size [MB]", probeSize);
        if (probe(probeSize)) {
            lastGood = testSize;
            if (logging)
                logMiB("Heaptest ok for size [MB]", probeSize);
        } else {
            lastBad = testSize;
            if (logging)
                logMiB("Heaptest failed for size [MB]", probeSize);
        }
        if (lastBad - lastGood < MiB) {
            // The last probe may have failed, so the answer is the last size that passed, not the
            // last one tried.
            testSize = lastGood;
            break;
        }
        testSize = lastGood + (lastBad - lastGood) / 2;
    }
    return testSize;
}

// Both indexes are read and updated: -1 means the option is absent, otherwise it is the position
// in options. A null probe selects platformProbeHeap.
void sizeJvmHeap(StringList* options, int* xmxIndex, int* xmsIndex, HeapProbe probe) {
    if (!options || !xmxIndex || !xmsIndex)
        return;
    char* value = nullptr;
    if (!getOption("-useMaxMemJvm", &value))
        return;
    int logging = isLogEnabled(topic);
    uint64_t maxMem = maxMemorySize(value, logging);
    strFree(&value);
    if (logging) {
        if (*xmxIndex == -1)
            logMiB("-useMaxMemJvm specified, now setting -Xmx parameter and testing it with size "
                   "[MB]",
                   maxMem);
        else
            logMessage("Ignoring useMaxMemJvm option because -Xmx was specified");
    }
    // An explicit "-Xmx" is left as it is: neither tested nor used to derive an "-Xms".
    if (*xmxIndex != -1)
        return;
    char option[32];
    formatSizeOption(option, sizeof option, "-Xmx", maxMem);
    if (!strListAdd(&options->count, &options->items, option, (const char*)nullptr))
        return;
    *xmxIndex = options->count - 1;
    // With "-noXmxTest" the untested size stays in place and "-autoXmsRatio" has no effect, as it
    // is read only after a successful test.
    if (!hasOption("-noXmxTest"))
        testXmx(options, xmxIndex, xmsIndex, probe, logging);
}

#include "jvm/java_version_range.h"

#include <cstdio>

namespace {
const int maxFeature = 100000;

const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t')
        p++;
    return p;
}

// A feature release: digits without a leading zero, 1 or more.
const char* parseFeature(const char* p, int* value) {
    if (*p < '1' || *p > '9')
        return nullptr;
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        if (n > maxFeature)
            return nullptr;
    }
    *value = n;
    return p;
}
} // namespace

int parseJavaVersionRange(const char* text, JavaVersionRange* range) {
    if (!text || !range)
        return 0;
    JavaVersionRange parsed{0, 0};
    const char* p = parseFeature(skipBlanks(text), &parsed.low);
    if (!p)
        return 0;
    if (*p == '+') {
        p++;
    } else if (p[0] == '.' && p[1] == '.') {
        p = parseFeature(p + 2, &parsed.high);
        if (!p || parsed.high < parsed.low)
            return 0;
    } else {
        parsed.high = parsed.low;
    }
    if (*skipBlanks(p))
        return 0;
    *range = parsed;
    return 1;
}

int javaVersionInRange(const JavaVersionRange* range, int feature) {
    return range && feature >= range->low && (range->high == 0 || feature <= range->high);
}

void describeJavaVersionRange(const JavaVersionRange* range, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return;
    if (!range)
        snprintf(buffer, size, "Java");
    else if (range->high == 0)
        snprintf(buffer, size, "Java %d or later", range->low);
    else if (range->high == range->low)
        snprintf(buffer, size, "Java %d", range->low);
    else
        snprintf(buffer, size, "Java %d to %d", range->low, range->high);
}

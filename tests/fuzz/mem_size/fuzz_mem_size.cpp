// parseMemSize against a model: strtoll for the number, the unit from the last character, the
// product in 128 bits held at the 64-bit limits.
#include "jvm/heap_size.h"

#include "../common/fuzz_support.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int64_t modelMemSize(const std::string& text) {
    if (text.empty())
        return 0;
    errno = 0;
    __int128 number = strtoll(text.c_str(), nullptr, 10); // held at the limits on ERANGE
    __int128 unit = 1;
    switch (text.back() | 0x20) {
    case 'k':
        unit = (__int128)1 << 10;
        break;
    case 'm':
        unit = (__int128)1 << 20;
        break;
    case 'g':
        unit = (__int128)1 << 30;
        break;
    }
    __int128 product = number * unit;
    if (product > INT64_MAX)
        return INT64_MAX;
    if (product < INT64_MIN)
        return INT64_MIN;
    return (int64_t)product;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text((const char*)data, strnlen((const char*)data, size));
    int64_t parsed = parseMemSize(text.c_str());
    int64_t expected = modelMemSize(text);
    if (parsed != expected) {
        char detail[96];
        snprintf(detail, sizeof detail, "got %" PRId64 ", expected %" PRId64, parsed, expected);
        fuzzFail("parseMemSize", detail);
    }
    return 0;
}

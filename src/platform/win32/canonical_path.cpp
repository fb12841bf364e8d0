// Canonical paths on Windows: full, long names, upper-cased. Two spellings of one installation
// (another case, an 8.3 short name, a relative path) give one key.
#include "platform/platform.h"

#include <cstdlib>
#include <string>
#include <windows.h>

namespace {
// A call that fills a wide buffer and returns the length it needs when the buffer is short.
template <typename Call> std::wstring grow(Call call) {
    std::wstring out(MAX_PATH, L'\0');
    for (int round = 0; round < 4; round++) {
        DWORD length = call(&out[0], (DWORD)out.size());
        if (length == 0)
            return std::wstring();
        if (length < out.size()) {
            out.resize(length);
            return out;
        }
        out.assign(length + 1, L'\0');
    }
    return std::wstring();
}
} // namespace

char* platformCanonicalPath(const char* path) {
    if (!path)
        return nullptr;
    size_t units = 0;
    uint16_t* wide = platformTextToUtf16(path, &units);
    if (!wide)
        return nullptr;
    std::wstring given(reinterpret_cast<wchar_t*>(wide), units);
    free(wide);
    std::wstring full = grow([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(given.c_str(), size, buffer, nullptr);
    });
    if (full.empty())
        full = given;
    // Fails for a path that does not exist: the full path is then the best there is.
    std::wstring longPath = grow(
        [&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(full.c_str(), buffer, size); });
    if (longPath.empty())
        longPath = full;
    // "C:\" and "\\server\share\" keep theirs; any other trailing separator goes.
    while (longPath.size() > 3 && (longPath.back() == L'\\' || longPath.back() == L'/'))
        longPath.pop_back();
    if (!longPath.empty()) {
        std::wstring upper(longPath.size(), L'\0');
        if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, longPath.c_str(), (int)longPath.size(),
                         &upper[0], (int)upper.size()) == (int)longPath.size())
            longPath = upper;
    }
    return platformUtf16ToText(reinterpret_cast<const uint16_t*>(longPath.c_str()),
                               longPath.size());
}

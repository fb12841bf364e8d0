// Text to and from UTF-16 on Windows: the process's 8-bit text is in the ANSI code page.
#include "platform/platform.h"

#include <cstdlib>
#include <windows.h>

uint16_t* platformTextToUtf16(const char* text, size_t* length) {
    if (!text || !length)
        return nullptr;
    // With -1 the count includes the terminating NUL.
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 0)
        return nullptr;
    uint16_t* out = (uint16_t*)malloc(sizeof(uint16_t) * (size_t)units);
    if (!out)
        return nullptr;
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, (LPWSTR)out, units) != units) {
        free(out);
        return nullptr;
    }
    *length = (size_t)units - 1;
    return out;
}

char* platformUtf16ToText(const uint16_t* chars, size_t length) {
    if ((!chars && length > 0) || length > 0x7FFFFFFF)
        return nullptr;
    int bytes = 0;
    if (length > 0) {
        bytes = WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)chars, (int)length, nullptr, 0, nullptr,
                                    nullptr);
        if (bytes <= 0)
            return nullptr;
    }
    char* out = (char*)malloc((size_t)bytes + 1);
    if (!out)
        return nullptr;
    if (length > 0 && WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)chars, (int)length, out, bytes,
                                          nullptr, nullptr) != bytes) {
        free(out);
        return nullptr;
    }
    out[bytes] = '\0';
    return out;
}

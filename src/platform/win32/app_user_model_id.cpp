// Mirrors SetCurrentProcessExplicitAppUserModelID (shell32, loaded when asked for) and
// FindResourceA / LoadResource / LockResource of the program's own RT_VERSION.
#include "platform/platform.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {
typedef HRESULT(WINAPI* SetAppId)(const wchar_t*);

bool keyAt(const uint8_t* data, size_t size, size_t at, const char* key) {
    size_t n = strlen(key);
    if (at + 2 * (n + 1) > size)
        return false;
    for (size_t i = 0; i <= n; i++)
        if (data[at + 2 * i] != (uint8_t)key[i] || data[at + 2 * i + 1] != 0)
            return false;
    return true;
}
} // namespace

int platformSetAppUserModelId(const char* id) {
    // Stays loaded: the ID belongs to the process from now on.
    HMODULE shell = LoadLibraryA("shell32.dll");
    SetAppId set =
        shell ? (SetAppId)(void*)GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")
              : nullptr;
    size_t length = 0;
    uint16_t* wide = set ? platformTextToUtf16(id, &length) : nullptr;
    int ok = wide && SUCCEEDED(set((const wchar_t*)wide));
    free(wide);
    return ok;
}

char* platformGetOwnCompanyName() {
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const uint8_t* data = loaded ? (const uint8_t*)LockResource(loaded) : nullptr;
    size_t size = found ? SizeofResource(nullptr, found) : 0;
    if (!data)
        return nullptr;
    // A string block: wLength, wValueLength, wType, the key "CompanyName" in UTF-16, padding to
    // 32 bits, the value in UTF-16 with its terminator.
    for (size_t at = 6; at + 6 < size; at += 2) {
        if (!keyAt(data, size, at, "CompanyName"))
            continue;
        uint16_t valueLength = (uint16_t)(data[at - 4] | data[at - 3] << 8);
        size_t value = (at + 24 + 3) & ~(size_t)3;
        if (valueLength < 2 || value + 2 * (size_t)valueLength > size)
            return nullptr;
        uint16_t* chars = (uint16_t*)malloc(2 * (size_t)valueLength);
        if (!chars)
            return nullptr;
        memcpy(chars, data + value, 2 * (size_t)valueLength);
        char* text = platformUtf16ToText(chars, valueLength - 1);
        free(chars);
        return text;
    }
    return nullptr;
}

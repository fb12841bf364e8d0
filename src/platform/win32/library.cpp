// Dynamic libraries on Windows.
#include "platform/platform.h"

#include <windows.h>

const uint32_t platformErrorModNotFound = ERROR_MOD_NOT_FOUND;
const bool platformLoadErrorHasCode = true;

void* platformLoadLibrary(const char* path, uint32_t* errorCode) {
    HMODULE module = LoadLibraryA(path);
    // Read straight after the load, before another call can replace the thread's last error;
    // success stores 0 rather than a stale code.
    if (errorCode)
        *errorCode = module ? 0 : GetLastError();
    return reinterpret_cast<void*>(module);
}

void* platformGetProcAddress(void* library, const char* name) {
    if (!library || !name)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

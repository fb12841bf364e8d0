// Dynamic libraries on Linux (dlopen). A missing file is the quiet "not found" code of
// Windows; any other failure gets a code whose text is the loader's own message.
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

const uint32_t platformErrorModNotFound = 126;

namespace {
// dlerror() is the only description of a failed dlopen; errno means nothing there.
const uint32_t loaderErrorCode = 0x20000001;
std::mutex loaderErrorMutex;
std::string loaderErrorText;
} // namespace

char* platformLoaderErrorText(uint32_t code) {
    if (code == platformErrorModNotFound)
        return strdup("The library file could not be found.\n");
    if (code != loaderErrorCode)
        return nullptr;
    std::lock_guard<std::mutex> lock(loaderErrorMutex);
    return strdup((loaderErrorText + "\n").c_str());
}

void* platformLoadLibrary(const char* path, uint32_t* errorCode) {
    if (errorCode)
        *errorCode = 0;
    if (!path || access(path, F_OK) != 0) {
        if (errorCode)
            *errorCode = platformErrorModNotFound;
        return nullptr;
    }
    void* handle = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const char* text = dlerror();
        std::lock_guard<std::mutex> lock(loaderErrorMutex);
        loaderErrorText = text ? text : "unknown loader error";
        if (errorCode)
            *errorCode = loaderErrorCode;
    }
    return handle;
}

void* platformGetProcAddress(void* library, const char* name) {
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

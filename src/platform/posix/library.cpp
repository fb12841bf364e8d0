// Dynamic libraries on Linux (dlopen). A missing file is the quiet "not found" code of
// Windows, any other failure a code of our own; the text of either is the loader's message.
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

const uint32_t platformErrorModNotFound = 126;
const bool platformLoadErrorHasCode = false;

namespace {
// dlerror() is the only description of a failed dlopen; errno means nothing there.
const uint32_t loaderErrorCode = 0x20000001;
std::mutex loaderErrorMutex;
std::string loaderErrorText;
} // namespace

char* platformLoaderErrorText(uint32_t code) {
    if (code != platformErrorModNotFound && code != loaderErrorCode)
        return nullptr;
    std::lock_guard<std::mutex> lock(loaderErrorMutex);
    if (loaderErrorText.empty())
        return code == platformErrorModNotFound ? strdup("The library file could not be found.\n")
                                                : nullptr;
    return strdup((loaderErrorText + "\n").c_str());
}

void* platformLoadLibrary(const char* path, uint32_t* errorCode) {
    if (errorCode)
        *errorCode = 0;
    if (!path)
        return nullptr;
    // Tried even when the file is missing: the loader's words for it are what the log says.
    void* handle = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const char* text = dlerror();
        std::lock_guard<std::mutex> lock(loaderErrorMutex);
        loaderErrorText = text ? text : "unknown loader error";
        // A missing file is the quiet miss of the search, as ERROR_MOD_NOT_FOUND is.
        if (errorCode)
            *errorCode = access(path, F_OK) != 0 ? platformErrorModNotFound : loaderErrorCode;
    }
    return handle;
}

void* platformGetProcAddress(void* library, const char* name) {
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

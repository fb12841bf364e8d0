// Reading a file at 64-bit offsets on Windows: SetFilePointerEx, since the C runtime's fseek
// takes a 32-bit long and stops at 2 GiB.
#include "platform/platform.h"

#include <cstdlib>
#include <windows.h>

struct PlatformReadFile {
    HANDLE handle;
};

PlatformReadFile* platformOpenReadFile(const char* path, uint64_t* size) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
    HANDLE handle = path ? CreateFileA(path, GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                         : INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER length;
    PlatformReadFile* file = nullptr;
    if (GetFileSizeEx(handle, &length) && length.QuadPart >= 0 &&
        (file = (PlatformReadFile*)malloc(sizeof *file))) {
        file->handle = handle;
        *size = (uint64_t)length.QuadPart;
        return file;
    }
    CloseHandle(handle);
    return nullptr;
}

int platformReadFileAt(PlatformReadFile* file, uint64_t offset, void* buffer, size_t size) {
    if (offset > (uint64_t)INT64_MAX)
        return 0;
    LARGE_INTEGER position;
    position.QuadPart = (LONGLONG)offset;
    if (!SetFilePointerEx(file->handle, position, nullptr, FILE_BEGIN))
        return 0;
    char* at = (char*)buffer;
    while (size > 0) {
        DWORD chunk = size > 0x40000000u ? 0x40000000u : (DWORD)size;
        DWORD got = 0;
        if (!ReadFile(file->handle, at, chunk, &got, nullptr) || got == 0)
            return 0;
        at += got;
        size -= got;
    }
    return 1;
}

void platformCloseReadFile(PlatformReadFile* file) {
    if (file) {
        CloseHandle(file->handle);
        free(file);
    }
}

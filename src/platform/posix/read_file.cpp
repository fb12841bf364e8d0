// Reading a file at 64-bit offsets on Linux: pread on a descriptor of our own.
#include "platform/platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct PlatformReadFile {
    int fd;
};

PlatformReadFile* platformOpenReadFile(const char* path, uint64_t* size) {
    int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return nullptr;
    struct stat st;
    PlatformReadFile* file = nullptr;
    if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && st.st_size >= 0 &&
        (file = (PlatformReadFile*)malloc(sizeof *file))) {
        file->fd = fd;
        *size = (uint64_t)st.st_size;
        return file;
    }
    close(fd);
    return nullptr;
}

int platformReadFileAt(PlatformReadFile* file, uint64_t offset, void* buffer, size_t size) {
    char* at = (char*)buffer;
    while (size > 0) {
        if (offset > (uint64_t)INT64_MAX)
            return 0;
        ssize_t got = pread(file->fd, at, size, (off_t)offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return 0;
        at += got;
        size -= (size_t)got;
        offset += (uint64_t)got;
    }
    return 1;
}

void platformCloseReadFile(PlatformReadFile* file) {
    if (file) {
        close(file->fd);
        free(file);
    }
}

// Private files of the per-user cache on Linux.
#include "platform/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int isOwn(const struct stat& st) {
    return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

int platformMakeOwnDir(const char* path) {
    if (!path || !*path)
        return 0;
    if (mkdir(path, 0700) != 0 && errno != EEXIST)
        return 0;
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return 0;
    // Made earlier under a looser umask: ours, so closed now.
    if ((st.st_mode & 077) != 0 && chmod(path, 0700) != 0)
        return 0;
    return 1;
}

char* platformMakePrivateTempDir(const char* parent, const char* prefix) {
    if (!parent || !prefix)
        return nullptr;
    std::string pattern = std::string(parent) + "/" + prefix + "XXXXXX";
    char* path = strdup(pattern.c_str());
    if (path && !mkdtemp(path)) {
        free(path);
        return nullptr;
    }
    return path;
}

int platformRemoveDir(const char* path) {
    return path && rmdir(path) == 0;
}

int platformRestrictFileToUser(const char* path) {
    struct stat st;
    return path && lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
           chmod(path, 0600) == 0;
}

int platformFileIsOwn(const char* path) {
    struct stat st;
    return path && lstat(path, &st) == 0 && S_ISREG(st.st_mode) && isOwn(st);
}

int platformGetFileStamp(const char* path, uint64_t* size, int64_t* stamp) {
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return 0;
    *size = (uint64_t)st.st_size;
    *stamp = (int64_t)st.st_mtim.tv_sec * 1000000000LL + (int64_t)st.st_mtim.tv_nsec;
    return 1;
}

int platformReserveFile(const char* path, uint64_t size) {
    int fd = path ? open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    if (fd < 0)
        return 0;
    int held = posix_fallocate(fd, 0, (off_t)size) == 0;
    close(fd);
    if (!held)
        unlink(path);
    return held;
}

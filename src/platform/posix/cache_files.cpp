// Per-user cache files and background processes on Linux.
#include "platform/platform.h"
#include "platform/posix/make_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

extern char** environ;

const char* const platformJavaCommandRelPath = "/bin/java";

char* platformGetUserCacheDir() {
    // The XDG base directory rules: a relative value is to be ignored.
    const char* xdg = getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/')
        return strdup(xdg);
    const char* home = getenv("HOME");
    if (!home || home[0] != '/')
        return nullptr;
    return strdup((std::string(home) + "/.cache").c_str());
}

int platformMakeDir(const char* path) {
    return makeDir(path, sharedDirMode);
}

int platformGetFileInfo(const char* path, uint64_t* size, int64_t* modified, int* isDir) {
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return 0;
    if (size)
        *size = (uint64_t)st.st_size;
    if (modified)
        *modified = (int64_t)st.st_mtime;
    if (isDir)
        *isDir = S_ISDIR(st.st_mode) ? 1 : 0;
    return 1;
}

int platformRenameFile(const char* from, const char* to) {
    return from && to && rename(from, to) == 0;
}

int platformRemoveFile(const char* path) {
    return path && unlink(path) == 0;
}

uint32_t platformGetProcessId() {
    return (uint32_t)getpid();
}

int platformStartBackgroundProcess(char* const* argv, const char* outputPath, uint32_t* pid) {
    if (!argv || !argv[0] || !outputPath)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return 0;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath, O_WRONLY | O_CREAT | O_APPEND, 0666);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Its own session: a terminal's Ctrl-C or hang-up for the launcher does not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    int started = posix_spawn(&child, argv[0], &actions, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (started && pid)
        *pid = (uint32_t)child;
    return started;
}

int platformProcessIsAlive(uint32_t pid) {
    // EPERM: it runs, as another user.
    if (pid == 0 || (kill((pid_t)pid, 0) != 0 && errno != EPERM))
        return 0;
    // A process that ended but was not reaped yet (its parent gone, no reaper) is a zombie.
    char path[64];
    snprintf(path, sizeof path, "/proc/%u/stat", (unsigned)pid);
    FILE* stat = fopen(path, "re");
    if (!stat)
        return 1;
    char text[512];
    size_t got = fread(text, 1, sizeof text - 1, stat);
    fclose(stat);
    text[got] = '\0';
    // "pid (name) S ...": the name may hold anything, the state follows its last ')'.
    const char* close = strrchr(text, ')');
    return !(close && close[1] == ' ' && close[2] == 'Z');
}

char* platformGetTempDir() {
    const char* dir = getenv("TMPDIR");
    std::string path = dir && dir[0] == '/' ? dir : "/tmp";
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return strdup(path.c_str());
}

int platformGetFreeSpace(const char* dir, uint64_t* bytes) {
    struct statvfs st;
    if (!dir || !bytes || statvfs(dir, &st) != 0)
        return 0;
    *bytes = (uint64_t)st.f_bavail * (uint64_t)st.f_frsize;
    return 1;
}

int platformCreateNewFile(const char* path, const char* text) {
    int fd = path ? open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    if (fd < 0)
        return 0;
    size_t length = text ? strlen(text) : 0;
    ssize_t written = length ? write(fd, text, length) : 0;
    close(fd);
    return written == (ssize_t)length;
}

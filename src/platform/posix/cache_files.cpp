// Per-user cache files and background processes on Linux.
#include "platform/platform.h"
#include "platform/posix/make_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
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

int platformStartBackgroundProcess(char* const* argv, const char* outputPath) {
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
    pid_t pid = 0;
    int started = posix_spawn(&pid, argv[0], &actions, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

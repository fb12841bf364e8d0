#include "platform/posix/make_dir.h"

#include <cerrno>
#include <sys/stat.h>

bool makeDir(const char* path, mode_t mode) {
    if (!path || !*path)
        return false;
    if (mkdir(path, mode) == 0)
        return true;
    struct stat st;
    return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirs(const std::string& path, mode_t mode) {
    for (size_t at = 1; at < path.size(); at++)
        if (path[at] == '/' && !makeDir(path.substr(0, at).c_str(), mode))
            return false;
    return makeDir(path.c_str(), mode);
}

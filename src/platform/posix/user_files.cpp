// Per-user files and the character-type locale on Linux.
#include "platform/platform.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// mkdir -p: each missing directory on the way, private to the user like XDG's own.
bool makeDirs(const std::string& path) {
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text += n;
        length -= (size_t)n;
    }
    return true;
}
} // namespace

char* platformGetUserStateDir(const char* name) {
    if (!name || !*name)
        return nullptr;
    std::string dir;
    const char* state = getenv("XDG_STATE_HOME");
    const char* home = getenv("HOME");
    // XDG: a relative value is invalid and ignored.
    if (state && state[0] == '/')
        dir = state;
    else if (home && home[0] == '/')
        dir = std::string(home) + "/.local/state";
    else
        return nullptr;
    dir += '/';
    dir += name;
    if (!makeDirs(dir))
        return nullptr;
    return strdup(dir.c_str());
}

int platformAppendLine(const char* path, const char* text) {
    if (!path || !*path || !text)
        return 0;
    int fd = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return 0;
    bool ok = writeAll(fd, text, strlen(text)) && writeAll(fd, "\n", 1);
    close(fd);
    return ok;
}

int platformCoerceCtypeLocale() {
    const char* all = getenv("LC_ALL");
    if (all && *all)
        return 0;
    // Ask the C library what the environment selects, then put the process back as it was.
    const char* was = setlocale(LC_CTYPE, nullptr);
    std::string saved = was ? was : "C";
    const char* selected = setlocale(LC_CTYPE, "");
    bool plain = !selected || strcmp(selected, "C") == 0 || strcmp(selected, "POSIX") == 0;
    bool available = plain && setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    setlocale(LC_CTYPE, saved.c_str());
    if (!available)
        return 0;
    return setenv("LC_CTYPE", "C.UTF-8", 1) == 0;
}

// Per-user files and the character-type locale on Linux.
#include "platform/platform.h"
#include "platform/posix/make_dir.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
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
    // Private to the user, like XDG's own.
    if (!makeDirs(dir, privateDirMode))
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

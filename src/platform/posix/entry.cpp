// The process entry on Linux: an ordinary main that does what WinMain does on Windows.
#include "launcher/launch_sequence.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// A service manager or a shell (">&-") may start us with a standard stream closed: the next
// file opened would take its number, and whatever is written to the stream would land in that
// file (the log, a pipe). /dev/null holds the place, as careful daemons do.
void openClosedStreams() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    openClosedStreams();
    return launcherMain(argc, argv, nullptr, 0);
}

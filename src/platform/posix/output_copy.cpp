// A copy of the console streams on Linux: fd 1 and fd 2 become pipes, and a thread for each
// passes what arrives on to the real stream and to the sink.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {
struct Copy {
    int fd;
    int real = -1;
    int pipeRead = -1;
    pthread_t reader{};
    bool running = false;
};
Copy copies[2] = {{1}, {2}};
void (*copySink)(const char*, size_t) = nullptr;

void* passOn(void* parameter) {
    Copy* copy = static_cast<Copy*>(parameter);
    char buffer[4096];
    for (;;) {
        ssize_t n = read(copy->pipeRead, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return nullptr;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(copy->real, buffer + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                break;
            done += w;
        }
        copySink(buffer, (size_t)n);
    }
}

bool start(Copy* copy) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    copy->real = fcntl(copy->fd, F_DUPFD_CLOEXEC, 3);
    if (copy->real < 0 || dup2(ends[1], copy->fd) < 0) {
        if (copy->real >= 0)
            close(copy->real);
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    close(ends[1]);
    copy->pipeRead = ends[0];
    if (pthread_create(&copy->reader, nullptr, passOn, copy) != 0) {
        dup2(copy->real, copy->fd);
        close(copy->real);
        close(copy->pipeRead);
        return false;
    }
    copy->running = true;
    return true;
}

void end(Copy* copy) {
    if (!copy->running)
        return;
    copy->running = false;
    // The pipe's last write end goes with this: the reader drains it and stops.
    dup2(copy->real, copy->fd);
    pthread_join(copy->reader, nullptr);
    close(copy->pipeRead);
    close(copy->real);
    copy->pipeRead = copy->real = -1;
}
} // namespace

int platformStartOutputCopy(void (*sink)(const char* text, size_t length)) {
    if (!sink || copies[0].running || copies[1].running)
        return 0;
    copySink = sink;
    fflush(stdout);
    fflush(stderr);
    if (!start(&copies[0]))
        return 0;
    if (!start(&copies[1])) {
        end(&copies[0]);
        return 0;
    }
    return 1;
}

void platformEndOutputCopy() {
    fflush(stdout);
    fflush(stderr);
    end(&copies[1]);
    end(&copies[0]);
}

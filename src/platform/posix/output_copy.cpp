// A copy of the console streams on Linux: fd 1 and fd 2 become pipes, and a thread for each
// passes what arrives on to the real stream and to the sink.
//
// A child process started meanwhile inherits the pipe and may outlive the copy: the end does not
// wait for its write end to go. It waits (for a while at most) until what this process wrote is
// passed on; the thread then stays on without the sink, passing the child's writes to the
// console, until the last write end is gone.
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// Passing on 64 KiB takes no time unless the console does not read: then the sink misses the
// rest, the console still gets it.
const std::chrono::milliseconds drainDeadline{5000};

struct Copy {
    int fd = -1;       // 1 or 2
    int real = -1;     // the real stream, kept aside
    int pipeRead = -1; // what the process writes to fd arrives here
    int wake = -1;     // signalled by the end
    std::mutex lock;
    std::condition_variable drainedChanged;
    void (*sink)(const char*, size_t) = nullptr;
    bool drained = false;
    // The starting thread and the reader: the last to let go closes the descriptors.
    std::atomic<int> holders{1};
};
Copy* copies[2] = {nullptr, nullptr};

void closeIfOpen(int fd) {
    if (fd >= 0)
        close(fd);
}

void release(Copy* copy) {
    if (copy->holders.fetch_sub(1) != 1)
        return;
    closeIfOpen(copy->real);
    closeIfOpen(copy->pipeRead);
    closeIfOpen(copy->wake);
    delete copy;
}

void writeAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= (size_t)n;
    }
}

void markDrained(Copy* copy) {
    std::lock_guard<std::mutex> hold(copy->lock);
    copy->drained = true;
    copy->sink = nullptr;
    copy->drainedChanged.notify_all();
}

void* passOn(void* parameter) {
    Copy* copy = static_cast<Copy*>(parameter);
    char buffer[4096];
    bool ending = false;
    for (;;) {
        pollfd watched[2] = {{copy->pipeRead, POLLIN, 0}, {copy->wake, POLLIN, 0}};
        int ready = poll(watched, ending ? 1 : 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        // The pipe before the wake: what was written before the end goes to the sink too.
        if (watched[0].revents) {
            ssize_t n = read(copy->pipeRead, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            {
                std::lock_guard<std::mutex> hold(copy->lock);
                if (copy->sink)
                    copy->sink(buffer, (size_t)n);
            }
            writeAll(copy->real, buffer, (size_t)n);
        } else if (!ending && watched[1].revents) {
            // The end has put the stream back and the pipe is empty: only a child's writes
            // can follow, and they go to the console alone.
            ending = true;
            markDrained(copy);
        }
    }
    markDrained(copy);
    release(copy);
    return nullptr;
}

// A descriptor above the standard streams: where one of them is closed, a new descriptor takes
// its number, and the stream would then lead into the pipe's wrong end.
int aboveStreams(int fd) {
    if (fd < 0 || fd > 2)
        return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

bool startReader(Copy* copy) {
    // The reader takes no signals: they belong to the JVM's threads.
    sigset_t all, was;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &was);
    pthread_attr_t attr;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t reader;
        started = pthread_create(&reader, &attr, passOn, copy) == 0;
        pthread_attr_destroy(&attr);
    }
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    return started;
}

Copy* start(int fd, void (*sink)(const char*, size_t)) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return nullptr;
    Copy* copy = new Copy{};
    copy->fd = fd;
    copy->sink = sink;
    copy->pipeRead = aboveStreams(ends[0]);
    int pipeWrite = aboveStreams(ends[1]);
    copy->real = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    copy->wake = eventfd(0, EFD_CLOEXEC);
    bool ready = copy->pipeRead >= 0 && pipeWrite >= 0 && copy->real >= 0 && copy->wake >= 0;
    // The stream itself stays inheritable, as it was.
    if (!ready || dup2(pipeWrite, fd) < 0) {
        closeIfOpen(pipeWrite);
        release(copy);
        return nullptr;
    }
    close(pipeWrite);
    copy->holders = 2;
    if (!startReader(copy)) {
        dup2(copy->real, fd);
        copy->holders = 1;
        release(copy);
        return nullptr;
    }
    return copy;
}

void end(Copy* copy) {
    if (!copy)
        return;
    // From here the process writes to the console directly.
    dup2(copy->real, copy->fd);
    uint64_t one = 1;
    ssize_t woken;
    do
        woken = write(copy->wake, &one, sizeof one);
    while (woken < 0 && errno == EINTR);
    {
        std::unique_lock<std::mutex> hold(copy->lock);
        copy->drainedChanged.wait_for(hold, drainDeadline, [copy] { return copy->drained; });
        copy->sink = nullptr;
    }
    release(copy);
}

bool isOpen(int fd) {
    return fcntl(fd, F_GETFD) >= 0;
}
} // namespace

int platformStartOutputCopy(void (*sink)(const char* text, size_t length)) {
    if (!sink || copies[0] || copies[1])
        return 0;
    // A closed stream (possible in a host that embeds us) is not copied, nor is its partner.
    if (!isOpen(1) || !isOpen(2))
        return 0;
    fflush(stdout);
    fflush(stderr);
    copies[0] = start(1, sink);
    if (!copies[0])
        return 0;
    copies[1] = start(2, sink);
    if (!copies[1]) {
        end(copies[0]);
        copies[0] = nullptr;
        return 0;
    }
    return 1;
}

void platformEndOutputCopy() {
    fflush(stdout);
    fflush(stderr);
    Copy* err = copies[1];
    Copy* out = copies[0];
    copies[0] = copies[1] = nullptr;
    end(err);
    end(out);
}

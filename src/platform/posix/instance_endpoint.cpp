// The single-instance endpoint on Linux: a Unix domain socket in a directory that only the user
// can enter, claimed under a lock file so that two first launches make one owner.
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

struct PlatformInstanceEndpoint {
    std::atomic<int> fd;
    std::atomic<int> stopped;
    std::string path;
    std::string lockPath;
    dev_t device;
    ino_t inode;
};

struct PlatformInstanceConnection {
    int fd;
    int64_t deadline; // monotonic milliseconds
};

namespace {
int64_t nowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Milliseconds left until the deadline, 0 once it has passed.
int leftMs(int64_t deadline) {
    int64_t left = deadline - nowMs();
    return left <= 0 ? 0 : left > 1000000 ? 1000000 : (int)left;
}

// Waits until the socket can be read or written; 1 ready, 0 an error, -1 the deadline.
int waitReady(int fd, short events, int64_t deadline) {
    for (;;) {
        int left = leftMs(deadline);
        if (left == 0)
            return -1;
        pollfd entry{fd, events, 0};
        int n = poll(&entry, 1, left);
        if (n > 0)
            return 1;
        if (n < 0 && errno != EINTR)
            return 0;
    }
}

// A directory that only this user can enter: ours, no link, nothing for group or others.
bool isPrivateDir(const std::string& dir) {
    struct stat st;
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0777) == 0700;
}

// $XDG_RUNTIME_DIR when it passes, else /tmp/.launcher-<uid>, made when missing; "" with *why
// when neither is private or the socket's path would not fit sun_path.
std::string endpointDir(const char* name, const char** why) {
    size_t limit = sizeof(sockaddr_un{}.sun_path) - 1;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && isPrivateDir(runtime) &&
        strlen(runtime) + 1 + strlen(name) <= limit)
        return runtime;
    std::string dir = "/tmp/.launcher-" + std::to_string((unsigned long)geteuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot make the per-user directory in /tmp";
        return "";
    }
    if (!isPrivateDir(dir)) {
        *why = "the per-user directory in /tmp is not a directory of ours with mode 0700";
        return "";
    }
    if (dir.size() + 1 + strlen(name) > limit) {
        *why = "the endpoint's path is too long for a Unix socket";
        return "";
    }
    return dir;
}

bool fillAddress(sockaddr_un* address, const std::string& path) {
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return false;
    memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connection whose peer runs as this user; -1 otherwise.
int checkPeer(int fd) {
    ucred peer;
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

// 1 connected (*fd set), 0 nothing listens there, -1 refused otherwise (*why). A listener
// whose queue is full makes connect wait: the send time-out bounds that wait.
int connectTo(const std::string& path, int64_t deadline, int* fd, const char** why) {
    sockaddr_un address;
    fillAddress(&address, path);
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *why = "cannot make a socket";
        return -1;
    }
    int left = leftMs(deadline);
    timeval timeout{left / 1000, (left % 1000) * 1000};
    if (left == 0 || setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0) {
        close(s);
        *why = "the running instance did not take the connection in time";
        return -1;
    }
    int result;
    do
        result = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR && leftMs(deadline) > 0);
    if (result != 0) {
        int error = errno;
        close(s);
        if (error == ENOENT || error == ECONNREFUSED)
            return 0;
        *why = error == EAGAIN || error == EINTR
                   ? "the running instance did not take the connection in time"
                   : "cannot connect to the instance's socket";
        return -1;
    }
    *fd = checkPeer(s);
    if (*fd < 0) {
        *why = "the instance's socket belongs to another user";
        return -1;
    }
    return 1;
}
// The lock by the deadline: whoever holds it (another launch of this user) cannot hold us longer.
bool lockBefore(int lock, int64_t deadline) {
    for (;;) {
        if (flock(lock, LOCK_EX | LOCK_NB) == 0)
            return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || leftMs(deadline) == 0)
            return false;
        usleep(10000);
    }
}
} // namespace

PlatformInstanceRole platformOpenInstanceEndpoint(const char* name, uint32_t waitMilliseconds,
                                                  PlatformInstanceConnection** connection,
                                                  PlatformInstanceEndpoint** endpoint,
                                                  const char** why) {
    *connection = nullptr;
    *endpoint = nullptr;
    *why = "";
    std::string dir = endpointDir(name, why);
    if (dir.empty())
        return platformInstanceUnavailable;
    std::string path = dir + "/" + name;
    int64_t deadline = nowMs() + waitMilliseconds;
    int fd = -1;
    int found = connectTo(path, deadline, &fd, why);
    if (found < 0)
        return platformInstanceUnavailable;
    if (found == 0) {
        // Claiming under the lock: whoever holds it sees either a live owner or a free name,
        // so a stale socket is replaced by one process only. The lock goes with its holder.
        std::string lockPath = path + ".lock";
        int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0 || !lockBefore(lock, deadline)) {
            if (lock >= 0)
                close(lock);
            *why = lock < 0 ? "cannot lock the endpoint"
                            : "another launch held the endpoint's lock too long";
            return platformInstanceUnavailable;
        }
        found = connectTo(path, deadline, &fd, why);
        if (found == 0) {
            int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address;
            fillAddress(&address, path);
            unlink(path.c_str());
            struct stat st;
            if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                listen(s, 16) == 0 && lstat(path.c_str(), &st) == 0) {
                *endpoint =
                    new PlatformInstanceEndpoint{{s}, {0}, path, lockPath, st.st_dev, st.st_ino};
            } else {
                if (s >= 0)
                    close(s);
                *why = "cannot listen on the endpoint";
                found = -1;
            }
        }
        close(lock);
        if (*endpoint)
            return platformInstanceOwner;
        if (found < 0)
            return platformInstanceUnavailable;
    }
    *connection = new PlatformInstanceConnection{fd, deadline};
    return platformInstanceSender;
}

const char* platformInstanceEndpointName(PlatformInstanceEndpoint* endpoint) {
    return endpoint ? endpoint->path.c_str() : "";
}

int platformAcceptInstanceConnection(PlatformInstanceEndpoint* endpoint, uint32_t milliseconds,
                                     PlatformInstanceConnection** connection, const char** why) {
    *connection = nullptr;
    *why = "";
    int fd;
    do {
        int listening = endpoint->fd.load();
        if (listening < 0)
            return -1;
        fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
    if (fd < 0)
        return -1;
    fd = checkPeer(fd);
    if (fd < 0) {
        *why = "a connection from another user was refused";
        return 0;
    }
    *connection = new PlatformInstanceConnection{fd, nowMs() + milliseconds};
    return 1;
}

void platformStopInstanceEndpoint(PlatformInstanceEndpoint* endpoint) {
    // Once: after the first stop the name may be a later owner's, even one whose socket got
    // the inode that ours had.
    if (!endpoint || endpoint->stopped.exchange(1))
        return;
    // Only our own socket goes: a later owner may have replaced it already.
    int lock = open(endpoint->lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (lock >= 0 && flock(lock, LOCK_EX) == 0) {
        struct stat st;
        if (lstat(endpoint->path.c_str(), &st) == 0 && st.st_dev == endpoint->device &&
            st.st_ino == endpoint->inode)
            unlink(endpoint->path.c_str());
    }
    if (lock >= 0)
        close(lock);
    // Closing drops the senders that wait to be accepted, so they try again at once.
    int fd = endpoint->fd.exchange(-1);
    if (fd >= 0) {
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }
}

void platformSetInstanceDeadline(PlatformInstanceConnection* connection, uint32_t milliseconds) {
    connection->deadline = nowMs() + milliseconds;
}

int platformSendInstanceBytes(PlatformInstanceConnection* connection, const void* bytes,
                              size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        int ready = waitReady(connection->fd, POLLOUT, connection->deadline);
        if (ready <= 0)
            return ready;
        ssize_t n = send(connection->fd, at, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return 0;
        at += n;
        size -= (size_t)n;
    }
    return 1;
}

int platformReceiveInstanceBytes(PlatformInstanceConnection* connection, void* bytes, size_t size) {
    char* at = static_cast<char*>(bytes);
    while (size > 0) {
        int ready = waitReady(connection->fd, POLLIN, connection->deadline);
        if (ready <= 0)
            return ready;
        ssize_t n = recv(connection->fd, at, size, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return 0;
        at += n;
        size -= (size_t)n;
    }
    return 1;
}

void platformCloseInstanceConnection(PlatformInstanceConnection* connection) {
    if (!connection)
        return;
    close(connection->fd);
    delete connection;
}

char* platformGetCurrentDir() {
    return getcwd(nullptr, 0);
}

// The single-instance endpoint on Linux: a Unix domain socket in a directory that only the user
// can enter, claimed under a lock file so that two first launches make one owner.
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

struct PlatformInstanceEndpoint {
    std::atomic<int> fd;
    std::string path;
    std::string lockPath;
    dev_t device;
    ino_t inode;
};

struct PlatformInstanceConnection {
    int fd;
};

namespace {
// An owner waits this long for the next bytes of a sender, so a silent peer cannot hold it.
const int receiveTimeoutSeconds = 5;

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

// 1 connected (*fd set), 0 nothing listens there, -1 refused otherwise (*why).
int connectTo(const std::string& path, int* fd, const char** why) {
    sockaddr_un address;
    fillAddress(&address, path);
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *why = "cannot make a socket";
        return -1;
    }
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int error = errno;
        close(s);
        if (error == ENOENT || error == ECONNREFUSED)
            return 0;
        *why = "cannot connect to the instance's socket";
        return -1;
    }
    *fd = checkPeer(s);
    if (*fd < 0) {
        *why = "the instance's socket belongs to another user";
        return -1;
    }
    return 1;
}
} // namespace

PlatformInstanceRole platformOpenInstanceEndpoint(const char* name,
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
    int fd = -1;
    int found = connectTo(path, &fd, why);
    if (found < 0)
        return platformInstanceUnavailable;
    if (found == 0) {
        // Claiming under the lock: whoever holds it sees either a live owner or a free name,
        // so a stale socket is replaced by one process only. The lock goes with its holder.
        std::string lockPath = path + ".lock";
        int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) {
            if (lock >= 0)
                close(lock);
            *why = "cannot lock the endpoint";
            return platformInstanceUnavailable;
        }
        found = connectTo(path, &fd, why);
        if (found == 0) {
            int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address;
            fillAddress(&address, path);
            unlink(path.c_str());
            struct stat st;
            if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                listen(s, 16) == 0 && lstat(path.c_str(), &st) == 0) {
                *endpoint = new PlatformInstanceEndpoint{{s}, path, lockPath, st.st_dev, st.st_ino};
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
    *connection = new PlatformInstanceConnection{fd};
    return platformInstanceSender;
}

const char* platformInstanceEndpointName(PlatformInstanceEndpoint* endpoint) {
    return endpoint ? endpoint->path.c_str() : "";
}

int platformAcceptInstanceConnection(PlatformInstanceEndpoint* endpoint,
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
    timeval timeout{receiveTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    *connection = new PlatformInstanceConnection{fd};
    return 1;
}

void platformStopInstanceEndpoint(PlatformInstanceEndpoint* endpoint) {
    if (!endpoint)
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

int platformSendInstanceBytes(PlatformInstanceConnection* connection, const void* bytes,
                              size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = send(connection->fd, at, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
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
        ssize_t n = recv(connection->fd, at, size, 0);
        if (n < 0 && errno == EINTR)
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

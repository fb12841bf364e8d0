// The single-instance endpoint on Windows: a named pipe per user whose DACL grants that user
// alone. FILE_FLAG_FIRST_PIPE_INSTANCE decides which of two first launches owns it, and the
// owner always keeps one instance of the pipe waiting, so the name never vanishes while it runs.
#include "platform/platform.h"

#include <windows.h>

#include <cstdlib>
#include <sddl.h>
#include <string>

struct PlatformInstanceEndpoint {
    std::string name;
    LONG stopped;
    SECURITY_ATTRIBUTES security;
    HANDLE pending; // the pipe instance that waits for the next sender
    HANDLE stop;
    // Lives as long as the process: a cancelled connect may still complete into it.
    OVERLAPPED connect;
};

struct PlatformInstanceConnection {
    HANDLE pipe; // overlapped on both sides, so that every transfer ends by the deadline
    HANDLE event;
    ULONGLONG deadline; // GetTickCount64
};

namespace {
const int maxRounds = 100;

DWORD leftMs(ULONGLONG deadline) {
    ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : (DWORD)(deadline - now);
}

PlatformInstanceConnection* newConnection(HANDLE pipe, ULONGLONG deadline) {
    return new PlatformInstanceConnection{pipe, CreateEventA(nullptr, TRUE, FALSE, nullptr),
                                          deadline};
}

// The SID of the user that runs the process, as text; "" when it cannot be read.
std::string processUserSid(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return "";
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size ? size : 1, '\0');
    std::string text;
    if (size && GetTokenInformation(token, TokenUser, &buffer[0], size, &size)) {
        char* sid = nullptr;
        if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid, &sid)) {
            text = sid;
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return text;
}

HANDLE createPipe(PlatformInstanceEndpoint* endpoint, bool first) {
    DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
    if (first)
        openMode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
    return CreateNamedPipeA(endpoint->name.c_str(), openMode,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                                PIPE_REJECT_REMOTE_CLIENTS,
                            PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, &endpoint->security);
}

// A pipe's server that runs as another user could read our command lines. The client's own
// check is the sound one: the server's process and its token's user, asked before anything
// is sent (ImpersonateNamedPipeClient is the server's check of a client). The pipe is opened
// for identification only, so such a server cannot act as us either.
bool serverIsUser(HANDLE pipe, const std::string& sid) {
    ULONG pid = 0;
    if (!GetNamedPipeServerProcessId(pipe, &pid))
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return false;
    bool same = processUserSid(process) == sid;
    CloseHandle(process);
    return same;
}

// Overlapped reads or writes that end by the connection's deadline: 1 done, 0 failed or
// ended, -1 the deadline.
int transfer(PlatformInstanceConnection* connection, void* bytes, size_t size, bool write) {
    char* at = static_cast<char*>(bytes);
    while (size > 0) {
        if (!connection->event)
            return 0;
        DWORD chunk = size > 65536 ? 65536 : (DWORD)size;
        DWORD done = 0;
        OVERLAPPED overlapped = {};
        overlapped.hEvent = connection->event;
        ResetEvent(connection->event);
        BOOL ok = write ? WriteFile(connection->pipe, at, chunk, nullptr, &overlapped)
                        : ReadFile(connection->pipe, at, chunk, nullptr, &overlapped);
        if (!ok && GetLastError() != ERROR_IO_PENDING)
            return 0;
        if (WaitForSingleObject(connection->event, leftMs(connection->deadline)) != WAIT_OBJECT_0) {
            CancelIo(connection->pipe);
            GetOverlappedResult(connection->pipe, &overlapped, &done, TRUE);
            return -1;
        }
        if (!GetOverlappedResult(connection->pipe, &overlapped, &done, FALSE) || done == 0)
            return 0;
        at += done;
        size -= done;
    }
    return 1;
}
} // namespace

PlatformInstanceRole platformOpenInstanceEndpoint(const char* name, uint32_t waitMilliseconds,
                                                  PlatformInstanceConnection** connection,
                                                  PlatformInstanceEndpoint** endpoint,
                                                  const char** why) {
    *connection = nullptr;
    *endpoint = nullptr;
    *why = "";
    std::string sid = processUserSid(GetCurrentProcess());
    if (sid.empty()) {
        *why = "cannot read the user's identity";
        return platformInstanceUnavailable;
    }
    std::string pipeName = std::string("\\\\.\\pipe\\") + name + "-" + sid;
    ULONGLONG deadline = GetTickCount64() + waitMilliseconds;
    for (int round = 0; round < maxRounds; round++) {
        HANDLE pipe = CreateFileA(
            pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            if (!serverIsUser(pipe, sid)) {
                CloseHandle(pipe);
                *why = "the instance's pipe belongs to another user";
                return platformInstanceUnavailable;
            }
            *connection = newConnection(pipe, deadline);
            return platformInstanceSender;
        }
        DWORD error = GetLastError();
        if (error == ERROR_PIPE_BUSY) {
            // Every instance of the pipe is taken: its server is busy, or a squatter that
            // never accepts made it. Either way, not past the deadline.
            DWORD left = leftMs(deadline);
            if (left == 0) {
                *why = "the running instance did not take the connection in time";
                return platformInstanceUnavailable;
            }
            WaitNamedPipeA(pipeName.c_str(), left);
            continue;
        }
        if (error == ERROR_ACCESS_DENIED) {
            *why = "the instance's pipe belongs to another user";
            return platformInstanceUnavailable;
        }
        if (error != ERROR_FILE_NOT_FOUND) {
            *why = "cannot connect to the instance's pipe";
            return platformInstanceUnavailable;
        }
        PlatformInstanceEndpoint* made = new PlatformInstanceEndpoint();
        made->name = pipeName;
        std::string sddl = "D:P(A;;GA;;;" + sid + ")";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                  &descriptor, nullptr)) {
            delete made;
            *why = "cannot make the pipe's security descriptor";
            return platformInstanceUnavailable;
        }
        made->security.nLength = sizeof made->security;
        made->security.lpSecurityDescriptor = descriptor;
        made->security.bInheritHandle = FALSE;
        made->pending = createPipe(made, true);
        if (made->pending != INVALID_HANDLE_VALUE) {
            made->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            made->connect.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            *endpoint = made;
            return platformInstanceOwner;
        }
        LocalFree(descriptor);
        delete made;
        // Another launch made the pipe between our two calls: connect to it.
        Sleep(10);
    }
    *why = "cannot reach or make the instance's pipe";
    return platformInstanceUnavailable;
}

const char* platformInstanceEndpointName(PlatformInstanceEndpoint* endpoint) {
    return endpoint ? endpoint->name.c_str() : "";
}

int platformAcceptInstanceConnection(PlatformInstanceEndpoint* endpoint, uint32_t milliseconds,
                                     PlatformInstanceConnection** connection, const char** why) {
    *connection = nullptr;
    *why = "";
    for (;;) {
        HANDLE pipe = endpoint->pending;
        if (WaitForSingleObject(endpoint->stop, 0) == WAIT_OBJECT_0 || pipe == INVALID_HANDLE_VALUE)
            return -1;
        ResetEvent(endpoint->connect.hEvent);
        BOOL connected = ConnectNamedPipe(pipe, &endpoint->connect);
        DWORD error = connected ? ERROR_PIPE_CONNECTED : GetLastError();
        if (error == ERROR_IO_PENDING) {
            HANDLE waits[2] = {endpoint->connect.hEvent, endpoint->stop};
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                CancelIo(pipe);
                return -1;
            }
            DWORD ignored = 0;
            error = GetOverlappedResult(pipe, &endpoint->connect, &ignored, FALSE)
                        ? ERROR_PIPE_CONNECTED
                        : GetLastError();
        }
        if (error != ERROR_PIPE_CONNECTED) {
            // A sender that came and went: make the instance wait again.
            DisconnectNamedPipe(pipe);
            if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE)
                continue;
            return -1;
        }
        // The next instance first, so that a later sender never finds the name gone.
        endpoint->pending = createPipe(endpoint, false);
        *connection = newConnection(pipe, GetTickCount64() + milliseconds);
        return 1;
    }
}

void platformStopInstanceEndpoint(PlatformInstanceEndpoint* endpoint) {
    if (!endpoint || InterlockedExchange(&endpoint->stopped, 1))
        return;
    SetEvent(endpoint->stop);
    // Closing the waiting instance lets the name go and drops the senders that wait on it.
    HANDLE pending = InterlockedExchangePointer(&endpoint->pending, INVALID_HANDLE_VALUE);
    if (pending != INVALID_HANDLE_VALUE)
        CloseHandle(pending);
}

void platformSetInstanceDeadline(PlatformInstanceConnection* connection, uint32_t milliseconds) {
    connection->deadline = GetTickCount64() + milliseconds;
}

int platformSendInstanceBytes(PlatformInstanceConnection* connection, const void* bytes,
                              size_t size) {
    return transfer(connection, const_cast<void*>(bytes), size, true);
}

int platformReceiveInstanceBytes(PlatformInstanceConnection* connection, void* bytes, size_t size) {
    return transfer(connection, bytes, size, false);
}

void platformCloseInstanceConnection(PlatformInstanceConnection* connection) {
    if (!connection)
        return;
    CloseHandle(connection->pipe);
    if (connection->event)
        CloseHandle(connection->event);
    delete connection;
}

char* platformGetCurrentDir() {
    DWORD size = GetCurrentDirectoryA(0, nullptr);
    if (!size)
        return nullptr;
    char* dir = static_cast<char*>(malloc(size));
    if (dir && GetCurrentDirectoryA(size, dir) == 0) {
        free(dir);
        return nullptr;
    }
    return dir;
}

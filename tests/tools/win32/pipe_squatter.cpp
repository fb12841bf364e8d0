// Takes a single-instance pipe's name before the instance can, the way a hostile or broken
// program might, and keeps it for five minutes or until it is killed.
//   pipe_squatter MODE PIPE
// MODE "silent": a server that lets clients connect and never says anything (a hung instance);
// "busy": its one pipe instance is taken, so clients find the pipe busy; "deny": the pipe's
// DACL grants no one. Prints "ready" once the pipe exists; exits 2 when it cannot be made.
#include <cstdio>
#include <cstring>
#include <windows.h>

namespace {
DWORD WINAPI acceptForever(LPVOID pipe) {
    // Connects clients and never reads or writes: the pipe stays held.
    ConnectNamedPipe(static_cast<HANDLE>(pipe), nullptr);
    Sleep(INFINITE);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: pipe_squatter silent|busy|deny PIPE\n");
        return 2;
    }
    const char* mode = argv[1];
    const char* name = argv[2];
    SECURITY_DESCRIPTOR nobody;
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    if (strcmp(mode, "deny") == 0) {
        // A DACL without entries grants no access to anyone.
        static ACL empty;
        InitializeSecurityDescriptor(&nobody, SECURITY_DESCRIPTOR_REVISION);
        InitializeAcl(&empty, sizeof empty, ACL_REVISION);
        SetSecurityDescriptorDacl(&nobody, TRUE, &empty, FALSE);
        security.lpSecurityDescriptor = &nobody;
    }
    DWORD instances = strcmp(mode, "busy") == 0 ? 1 : PIPE_UNLIMITED_INSTANCES;
    HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, instances, 4096,
                                   4096, 0, &security);
    if (pipe == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "pipe_squatter: cannot make %s (error %lu)\n", name, GetLastError());
        return 2;
    }
    HANDLE client = INVALID_HANDLE_VALUE;
    if (strcmp(mode, "busy") == 0) {
        client =
            CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (client == INVALID_HANDLE_VALUE) {
            fprintf(stderr, "pipe_squatter: cannot take %s (error %lu)\n", name, GetLastError());
            return 2;
        }
    } else if (strcmp(mode, "silent") == 0) {
        CreateThread(nullptr, 0, acceptForever, pipe, 0, nullptr);
    }
    printf("ready\n");
    fflush(stdout);
    Sleep(300000);
    if (client != INVALID_HANDLE_VALUE)
        CloseHandle(client);
    CloseHandle(pipe);
    return 0;
}

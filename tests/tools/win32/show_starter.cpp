// Starts a program the way a shortcut or another program may: with a show value in its start-up
// information, and reports the state of its splash window once its main has started.
//   show_starter SHOW MARKER PROGRAM [ARGS...]
// SHOW is a number for wShowWindow with STARTF_USESHOWWINDOW, or "none" for no show value.
// The program's output passes through; when a line contains MARKER, the first VtSplashScreen
// window is looked at and "splash: exists=N visible=N iconic=N" printed. Exits with the
// program's exit code (2 when it cannot be started).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace {
void reportSplash() {
    HWND splash = FindWindowA("VtSplashScreen", nullptr);
    printf("splash: exists=%d visible=%d iconic=%d\n", splash ? 1 : 0,
           splash && IsWindowVisible(splash) ? 1 : 0, splash && IsIconic(splash) ? 1 : 0);
    fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: show_starter SHOW MARKER PROGRAM [ARGS...]\n");
        return 2;
    }
    std::string commandLine;
    for (int i = 3; i < argc; i++) {
        if (i > 3)
            commandLine += ' ';
        commandLine += '"';
        commandLine += argv[i];
        commandLine += '"';
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return 2;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    if (strcmp(argv[1], "none") != 0) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = (WORD)atoi(argv[1]);
    }
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        fprintf(stderr, "cannot start %s: error %lu\n", argv[3], GetLastError());
        return 2;
    }
    CloseHandle(writeEnd);

    // The program's line ends pass through as they are.
    _setmode(_fileno(stdout), _O_BINARY);
    const char* marker = argv[2];
    std::string line;
    bool reported = false;
    char buffer[512];
    // Until the program has ended and its output is drained: a process it starts (Wine's
    // desktop, for one) may hold the pipe open long after.
    for (bool ended = false;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr))
            break;
        if (available == 0) {
            if (ended)
                break;
            ended = WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0;
            continue;
        }
        DWORD got = 0;
        if (!ReadFile(readEnd, buffer, available < sizeof buffer ? available : sizeof buffer, &got,
                      nullptr) ||
            got == 0)
            break;
        fwrite(buffer, 1, got, stdout);
        fflush(stdout);
        for (DWORD i = 0; i < got && !reported; i++) {
            line += buffer[i];
            if (buffer[i] != '\n')
                continue;
            if (line.find(marker) != std::string::npos) {
                reportSplash();
                reported = true;
            }
            line.clear();
        }
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    return (int)code;
}

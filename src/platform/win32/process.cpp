// Child processes on Windows: CreateProcessA with a command line quoted as the C runtime
// splits it, the output read through one inherited pipe.
#include "platform/platform.h"
#include "platform/win32/command_line.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

const char* const platformTargetName = "windows";

int platformRunProcess(const char* const* argv, char** output) {
    return platformRunProcessWithInput(argv, nullptr, output);
}

int platformRunProcessWithInput(const char* const* argv, const char* input, char** output) {
    if (output)
        *output = nullptr;
    if (!argv || !argv[0])
        return -1;
    if (input && strlen(input) > 4096)
        return -1;
    std::string line = quotedCommandLine(argv);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return -1;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // The child's input comes from a pipe we fill and close, so that a secret never appears
    // on its command line or in a file.
    HANDLE inputRead = nullptr;
    HANDLE inputWrite = nullptr;
    if (input) {
        if (!CreatePipe(&inputRead, &inputWrite, &inherit, 0)) {
            CloseHandle(readEnd);
            CloseHandle(writeEnd);
            return -1;
        }
        SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input ? inputRead : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process;
    std::string mutableLine = line;
    BOOL started = CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (input)
        CloseHandle(inputRead);
    if (!started) {
        CloseHandle(readEnd);
        if (input)
            CloseHandle(inputWrite);
        return -1;
    }
    if (input) {
        DWORD written = 0;
        WriteFile(inputWrite, input, (DWORD)strlen(input), &written, nullptr);
        CloseHandle(inputWrite);
    }
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
        text.append(buffer, n);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (output) {
        *output = (char*)malloc(text.size() + 1);
        if (*output)
            memcpy(*output, text.c_str(), text.size() + 1);
    }
    return (int)code;
}

// Child processes on Windows: CreateProcessA with a command line quoted as the C runtime
// splits it, the output read through one inherited pipe.
#include "platform/platform.h"
#include "platform/win32/command_line.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

const char* const platformTargetName = "windows";

namespace {
bool isProgramFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A bare name is looked up on PATH alone. CreateProcess would try the program's own directory
// and the current directory first, where anyone who can write there could plant a tool.
std::string programPath(const char* name) {
    if (strpbrk(name, "\\/:"))
        return name;
    std::string file = name;
    const char* dot = strrchr(name, '.');
    if (!dot)
        file += ".exe";
    char* path = platformGetEnv("PATH");
    std::string found;
    for (const char* entry = path; entry && *entry && found.empty();) {
        const char* end = strchr(entry, ';');
        std::string dir(entry, end ? (size_t)(end - entry) : strlen(entry));
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
            dir = dir.substr(1, dir.size() - 2);
        if (!dir.empty()) {
            std::string candidate =
                dir + (dir.back() == '\\' || dir.back() == '/' ? "" : "\\") + file;
            if (isProgramFile(candidate))
                found = candidate;
        }
        entry = end ? end + 1 : nullptr;
    }
    free(path);
    return found;
}
} // namespace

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
    std::string program = programPath(argv[0]);
    if (program.empty())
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
    BOOL started = CreateProcessA(program.c_str(), &mutableLine[0], nullptr, nullptr, TRUE, 0,
                                  nullptr, nullptr, &startup, &process);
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

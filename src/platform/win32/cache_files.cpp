// Per-user cache files and background processes on Windows.
#include "platform/platform.h"
#include "platform/win32/command_line.h"
#include "platform/win32/make_dir.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

const char* const platformJavaCommandRelPath = "\\bin\\java.exe";

char* platformGetUserCacheDir() {
    char* dir = platformGetEnv("LOCALAPPDATA");
    if (dir && !*dir) {
        free(dir);
        return nullptr;
    }
    return dir;
}

int platformMakeDir(const char* path) {
    return makeDir(path);
}

int platformGetFileInfo(const char* path, uint64_t* size, int64_t* modified, int* isDir) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    if (size)
        *size = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    if (modified) {
        uint64_t ticks = ((uint64_t)data.ftLastWriteTime.dwHighDateTime << 32) |
                         data.ftLastWriteTime.dwLowDateTime;
        // 100 ns ticks since 1601 to seconds since 1970.
        *modified = (int64_t)(ticks / 10000000ULL) - 11644473600LL;
    }
    if (isDir)
        *isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    return 1;
}

int platformRenameFile(const char* from, const char* to) {
    if (!from || !to)
        return 0;
    // The JVM makes its archives read-only, which MoveFileExA will not replace.
    SetFileAttributesA(to, FILE_ATTRIBUTE_NORMAL);
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

int platformRemoveFile(const char* path) {
    if (!path)
        return 0;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path) != 0;
}

uint32_t platformGetProcessId() {
    return (uint32_t)GetCurrentProcessId();
}

int platformStartBackgroundProcess(char* const* argv, const char* outputPath, uint32_t* pid) {
    if (!argv || !argv[0] || !outputPath)
        return 0;
    std::string line = quotedCommandLine(argv);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileA(outputPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherit, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        return 0;
    HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process;
    std::string mutableLine = line;
    BOOL started = CreateProcessA(argv[0], &mutableLine[0], nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                                  &startup, &process);
    CloseHandle(output);
    if (input != INVALID_HANDLE_VALUE)
        CloseHandle(input);
    if (!started)
        return 0;
    if (pid)
        *pid = (uint32_t)process.dwProcessId;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 1;
}

int platformProcessIsAlive(uint32_t pid) {
    HANDLE process = pid ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid) : nullptr;
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    int alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return alive;
}

char* platformGetTempDir() {
    char path[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof path, path);
    if (length == 0 || length > MAX_PATH)
        return nullptr;
    while (length > 3 && path[length - 1] == '\\')
        path[--length] = '\0';
    return _strdup(path);
}

int platformGetFreeSpace(const char* dir, uint64_t* bytes) {
    ULARGE_INTEGER available;
    if (!dir || !bytes || !GetDiskFreeSpaceExA(dir, &available, nullptr, nullptr))
        return 0;
    *bytes = available.QuadPart;
    return 1;
}

int platformCreateNewFile(const char* path, const char* text) {
    HANDLE file = path ? CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD length = text ? (DWORD)strlen(text) : 0;
    DWORD written = 0;
    BOOL ok = length == 0 || WriteFile(file, text, length, &written, nullptr);
    CloseHandle(file);
    return ok && written == length;
}

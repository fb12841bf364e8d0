// Per-user files and the character-type locale on Windows.
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

namespace {
bool makeDirs(const std::string& path) {
    for (size_t at = 3; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '\\' && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

char* platformGetUserStateDir(const char* name) {
    if (!name || !*name)
        return nullptr;
    char base[MAX_PATH];
    DWORD got = GetEnvironmentVariableA("LOCALAPPDATA", base, sizeof base);
    if (got == 0 || got >= sizeof base)
        return nullptr;
    std::string dir = base;
    dir += '\\';
    dir += name;
    if (!makeDirs(dir))
        return nullptr;
    return _strdup(dir.c_str());
}

int platformAppendLine(const char* path, const char* text) {
    if (!path || !*path || !text)
        return 0;
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text, (DWORD)strlen(text), &written, nullptr) &&
              WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
    return ok ? 1 : 0;
}

const char* platformCoerceLocale() {
    return nullptr;
}

char* platformDescribeUnreadablePath(const char* path) {
    (void)path;
    return nullptr;
}

// Per-user files and the character-type locale on Windows.
#include "platform/platform.h"
#include "platform/win32/make_dir.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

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

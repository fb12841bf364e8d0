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

char* platformGetUserConfigDir(const char* name) {
    if (!name || !*name)
        return nullptr;
    char base[MAX_PATH];
    DWORD got = GetEnvironmentVariableA("APPDATA", base, sizeof base);
    if (got == 0 || got >= sizeof base)
        return nullptr;
    return _strdup((std::string(base) + '\\' + name).c_str());
}

char* platformGetUserHome() {
    char* home = platformGetEnv("HOME");
    return home ? home : platformGetEnv("USERPROFILE");
}

const char* platformCoerceLocale() {
    return nullptr;
}

char* platformDescribeUnreadablePath(const char* path) {
    (void)path;
    return nullptr;
}

// Environment, module path, system messages and process exit on Windows.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

const char platformDirSeparator = '\\';
const char platformListSeparator = ';';
const char* const platformJvmLibraryName = "jvm.dll";
const char* const platformJvmLibraryRelPath = "\\bin\\server\\jvm.dll";

char* platformGetEnv(const char* name) {
    if (!name)
        return nullptr;
    DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0)
        return nullptr;
    for (;;) {
        char* value = (char*)malloc(size);
        if (!value)
            return nullptr;
        SetLastError(0); // an empty value also reads as 0 characters
        DWORD got = GetEnvironmentVariableA(name, value, size);
        if (got < size) {
            if (got == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                free(value);
                return nullptr;
            }
            value[got] = '\0';
            return value;
        }
        free(value); // changed in between: try again with the new size
        size = got;
    }
}

int platformSetEnv(const char* name, const char* value) {
    if (!name)
        return 0;
    // _putenv keeps the C runtime's copy in step, so getenv sees what GetEnvironmentVariable
    // sees. It goes first: for an empty value it removes the variable from both places, and
    // the process environment, which can hold an empty value, must keep it.
    size_t len = strlen(name) + 2 + (value ? strlen(value) : 0);
    char* entry = (char*)malloc(len);
    if (!entry)
        return 0;
    snprintf(entry, len, "%s=%s", name, value ? value : "");
    int rc = _putenv(entry);
    free(entry);
    BOOL ok = SetEnvironmentVariableA(name, value);
    return ok && (rc == 0 || !value);
}

unsigned platformGetModuleFileName(char* buf, unsigned size) {
    return GetModuleFileNameA(nullptr, buf, size);
}

char* platformFormatSystemError(uint32_t code) {
    char* text = nullptr;
    DWORD len = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPSTR)&text, 0, nullptr);
    if (len == 0 || !text)
        return nullptr;
    char* copy = _strdup(text);
    LocalFree(text);
    return copy;
}

void platformExitProcess(int code) {
    fflush(stdout);
    exit(code);
}

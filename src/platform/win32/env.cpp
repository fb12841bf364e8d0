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

// Read in UTF-16 and converted to the ANSI code page, which is what GetEnvironmentVariableA
// does; Wine's GetEnvironmentVariableA cuts a value that has more bytes than characters (any
// non-ASCII text in the UTF-8 code page of the manifest).
char* platformGetEnv(const char* name) {
    if (!name)
        return nullptr;
    size_t nameLength = 0;
    uint16_t* wideName = platformTextToUtf16(name, &nameLength);
    if (!wideName)
        return nullptr;
    char* value = nullptr;
    DWORD size = GetEnvironmentVariableW((LPCWSTR)wideName, nullptr, 0);
    while (size > 0) {
        wchar_t* wide = (wchar_t*)malloc(sizeof(wchar_t) * size);
        if (!wide)
            break;
        SetLastError(0); // an empty value also reads as 0 characters
        DWORD got = GetEnvironmentVariableW((LPCWSTR)wideName, wide, size);
        if (got < size) {
            if (got > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND)
                value = platformUtf16ToText((const uint16_t*)wide, got);
            free(wide);
            break;
        }
        free(wide); // changed in between: try again with the new size
        size = got;
    }
    free(wideName);
    return value;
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

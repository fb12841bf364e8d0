// Output for the JVM's print hook and crash path on Windows. A real jvm.dll uses the Universal
// C runtime and the launcher msvcrt: a FILE* of one is nothing the other may use, so the text is
// formatted by mingw's own formatter and written with WriteFile.
#include "platform/platform.h"

#include <cstdio>
#include <windows.h>

const char* const platformLineBreak = "\r\n";

int platformFormatText(char* buffer, size_t size, const char* format, va_list args) {
    return __mingw_vsnprintf(buffer, size, format, args);
}

namespace {
typedef FILE*(__cdecl* IobFunc)(unsigned index);

// The address of a C runtime's standard stream, got without touching its stdio: the runtime
// hands out the address of an entry of its static stream table.
const void* runtimeStream(const char* module, const char* function, unsigned index) {
    HMODULE runtime = GetModuleHandleA(module);
    if (!runtime)
        return nullptr;
    IobFunc iob =
        reinterpret_cast<IobFunc>(reinterpret_cast<void*>(GetProcAddress(runtime, function)));
    return iob ? iob(index) : nullptr;
}

const void* msvcrtStream(unsigned index) {
    HMODULE runtime = GetModuleHandleA("msvcrt.dll");
    if (!runtime)
        return nullptr;
    // msvcrt's table is exported as data; its entries are 48 bytes on x64.
    const char* table =
        reinterpret_cast<const char*>(reinterpret_cast<void*>(GetProcAddress(runtime, "_iob")));
    return table ? table + index * 48 : nullptr;
}

int isStream(const void* stream, unsigned index) {
    return stream == runtimeStream("ucrtbase.dll", "__acrt_iob_func", index) ||
           stream == runtimeStream("ucrtbased.dll", "__acrt_iob_func", index) ||
           stream == msvcrtStream(index);
}

typedef size_t(__cdecl* FwriteFunc)(const void*, size_t, size_t, void*);
typedef int(__cdecl* FflushFunc)(void*);
} // namespace

int platformStreamNumber(const void* stream) {
    if (!stream || isStream(stream, 1))
        return 1;
    if (isStream(stream, 2))
        return 2;
    return 0;
}

void platformWriteJvmStream(void* stream, const char* text, size_t length) {
    // A FILE* is only for the runtime that made it: every real jvm.dll is built against the
    // Universal C runtime, so its streams are written with that runtime's own functions.
    HMODULE runtime = GetModuleHandleA("ucrtbase.dll");
    if (!runtime)
        runtime = GetModuleHandleA("msvcrt.dll");
    if (!runtime)
        return;
    FwriteFunc write =
        reinterpret_cast<FwriteFunc>(reinterpret_cast<void*>(GetProcAddress(runtime, "fwrite")));
    FflushFunc flush =
        reinterpret_cast<FflushFunc>(reinterpret_cast<void*>(GetProcAddress(runtime, "fflush")));
    if (write)
        write(text, 1, length, stream);
    if (flush)
        flush(stream);
}

void platformWriteOutput(PlatformOutput output, const char* text, size_t length) {
    HANDLE handle = reinterpret_cast<HANDLE>(output);
    if (output == -1 || !handle)
        return;
    for (size_t done = 0; done < length;) {
        DWORD chunk = length - done > 0x10000000 ? 0x10000000 : (DWORD)(length - done);
        DWORD written = 0;
        if (!WriteFile(handle, text + done, chunk, &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

void platformWriteConsole(int stream, const char* text, size_t length) {
    HANDLE handle = GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (handle && handle != INVALID_HANDLE_VALUE)
        platformWriteOutput(reinterpret_cast<PlatformOutput>(handle), text, length);
}

PlatformOutput platformOpenErrorOutput() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE copy = nullptr;
    if (!handle || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return -1;
    return reinterpret_cast<PlatformOutput>(copy);
}

PlatformOutput platformOpenAppendOutput(const char* path) {
    if (!path || !*path)
        return -1;
    HANDLE file =
        CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<PlatformOutput>(file);
}

void platformCloseOutput(PlatformOutput output) {
    if (output != -1 && output != 0)
        CloseHandle(reinterpret_cast<HANDLE>(output));
}

int platformConsoleStreamsDiffer() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (!out || !err || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE || out == err)
        return 0;
    DWORD outType = GetFileType(out);
    if (outType != GetFileType(err))
        return 1;
    if (outType == FILE_TYPE_CHAR)
        return 0; // one console
    BY_HANDLE_FILE_INFORMATION a, b;
    if (!GetFileInformationByHandle(out, &a) || !GetFileInformationByHandle(err, &b))
        return 1;
    return a.dwVolumeSerialNumber != b.dwVolumeSerialNumber ||
           a.nFileIndexHigh != b.nFileIndexHigh || a.nFileIndexLow != b.nFileIndexLow;
}

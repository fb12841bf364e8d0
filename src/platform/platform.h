// The one platform API the launcher core sees. Each function keeps to what the Win32 call
// named beside it does; the win32/ backend makes that call, the posix/ backend does the
// nearest Linux equivalent. Strings are 8-bit texts in the process's code page.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Text conventions of the platform
// ---------------------------------------------------------------------------------------------

// '\' on Windows, '/' on Linux: the separator used when the launcher joins paths.
extern const char platformDirSeparator;
// ';' on Windows, ':' on Linux: between PATH elements, class path and library path entries.
extern const char platformListSeparator;
// "jvm.dll" or "libjvm.so": the name used in messages.
extern const char* const platformJvmLibraryName;
// Below a JRE home: "\bin\server\jvm.dll" or "/lib/server/libjvm.so".
extern const char* const platformJvmLibraryRelPath;

// ---------------------------------------------------------------------------------------------
// Process environment, module path, system messages, exit
// ---------------------------------------------------------------------------------------------

// GetEnvironmentVariableA: a malloc'd copy of the variable's value, or null when it is not set.
char* platformGetEnv(const char* name);
// SetEnvironmentVariableA plus the C runtime's putenv copy, so GetEnvironmentVariable and
// getenv agree. A null value removes the variable. Returns 1 on success.
int platformSetEnv(const char* name, const char* value);
// GetModuleFileNameA(NULL, buf, size): the characters copied (size when the path was cut), 0
// on failure. Like the Win32 call, a cut path is not terminated.
unsigned platformGetModuleFileName(char* buf, unsigned size);
// FormatMessageA(FROM_SYSTEM): a malloc'd text for the code with its trailing line break, or
// null when the system has none.
char* platformFormatSystemError(uint32_t code);
// MessageBoxA(NULL, text, "Error", MB_OK | MB_ICONERROR): blocks until dismissed; returns at
// once when there is no display.
void platformShowErrorBox(const char* text);
// exit() of the C runtime: ends the process from any thread.
[[noreturn]] void platformExitProcess(int code);

// ---------------------------------------------------------------------------------------------
// Directory listings (FindFirstFileA / FindNextFileA / FindClose)
// ---------------------------------------------------------------------------------------------

struct PlatformDirListing;
// Opens a listing of the directory (the "dir\*" pattern of FindFirstFileA); null when the
// directory does not exist or cannot be listed. Linux lists names in byte order, as NTFS does.
PlatformDirListing* platformOpenDirListing(const char* dir);
// The next entry's name ("." and ".." included), or null at the end. Valid until the next call.
const char* platformNextDirEntry(PlatformDirListing* listing);
// Whether the entry last returned is a directory reached through a link (a symbolic link or
// a junction), which a recursive scan must not follow blindly.
int platformDirEntryIsLink(PlatformDirListing* listing);
void platformCloseDirListing(PlatformDirListing* listing);

// ---------------------------------------------------------------------------------------------
// Dynamic libraries (LoadLibraryA / GetProcAddress / GetLastError)
// ---------------------------------------------------------------------------------------------

// ERROR_MOD_NOT_FOUND: the library file (or a dependency) is missing.
extern const uint32_t platformErrorModNotFound;
// LoadLibraryA: the module handle, or null with *errorCode set to the system's error code,
// whose text platformFormatSystemError gives (on Linux the loader's own message).
void* platformLoadLibrary(const char* path, uint32_t* errorCode);
// GetProcAddress: null when the library does not export the name.
void* platformGetProcAddress(void* library, const char* name);

// ---------------------------------------------------------------------------------------------
// Memory (GlobalMemoryStatus / HeapCreate / HeapDestroy)
// ---------------------------------------------------------------------------------------------

struct PlatformMemoryStatus {
    uint32_t memoryLoad; // percent, 0 to 100
    uint64_t totalPhys;
    uint64_t availPhys;
    uint64_t totalPageFile;
    uint64_t availPageFile;
    uint64_t totalVirtual;
    uint64_t availVirtual;
};
void platformGetMemoryStatus(PlatformMemoryStatus* status);
// HeapCreate(0, 1000, maxSize) followed at once by HeapDestroy: 1 when a heap of that maximum
// size could be reserved.
int platformProbeHeap(uint64_t maxSize);

// ---------------------------------------------------------------------------------------------
// Threads and events (CreateThread / Sleep / CreateEventA / SetEvent / WaitForSingleObject)
// ---------------------------------------------------------------------------------------------

// A thread start routine, as CreateThread takes it.
typedef uint32_t (*PlatformThreadRoutine)(void* parameter);
// The stack reserve of every thread the launcher starts (and of the executable's main thread
// on Windows): 1 MiB, as the java command gives its main thread.
const size_t platformThreadStackReserve = 1024 * 1024;
// CreateThread with that reserve; the thread is not joined. Returns 1 when it started.
int platformStartThread(PlatformThreadRoutine routine, void* parameter);
void platformSleep(uint32_t milliseconds);

// A manual-reset event, initially not signalled.
struct PlatformEvent;
PlatformEvent* platformCreateEvent();
void platformSetEvent(PlatformEvent* event);
// Waits without time-out.
void platformWaitEvent(PlatformEvent* event);

// ---------------------------------------------------------------------------------------------
// Text to and from Java strings (MultiByteToWideChar / WideCharToMultiByte with CP_ACP)
// ---------------------------------------------------------------------------------------------

// MultiByteToWideChar(CP_ACP): the 8-bit text as UTF-16 in a malloc'd array (never null for a
// non-null text unless memory runs out), its length in *length. Linux reads UTF-8 and replaces
// each invalid byte sequence by U+FFFD.
uint16_t* platformTextToUtf16(const char* text, size_t* length);
// WideCharToMultiByte(CP_ACP): a malloc'd NUL-terminated 8-bit text; characters the code page
// lacks become '?'. Linux writes UTF-8 and replaces unpaired surrogates by U+FFFD.
char* platformUtf16ToText(const uint16_t* chars, size_t length);

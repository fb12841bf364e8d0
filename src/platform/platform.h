// The one platform API the launcher core sees. Each function keeps to what the Win32 call
// named beside it does; the win32/ backend makes that call, the posix/ backend does the
// nearest Linux equivalent. Strings are 8-bit texts in the process's code page.
#pragma once

#include <cstdarg>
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
// Process environment (GetEnvironmentVariableA / SetEnvironmentVariableA)
// ---------------------------------------------------------------------------------------------

// GetEnvironmentVariableA: a malloc'd copy of the variable's value, or null when it is not set.
char* platformGetEnv(const char* name);
// SetEnvironmentVariableA plus the C runtime's putenv copy, so GetEnvironmentVariable and
// getenv agree. A null value removes the variable. Returns 1 on success.
int platformSetEnv(const char* name, const char* value);

// ---------------------------------------------------------------------------------------------
// The process: its file, its locale, its end (GetModuleFileNameA, GetCurrentProcessId,
// ExitProcess)
// ---------------------------------------------------------------------------------------------

// GetModuleFileNameA(NULL, buf, size): the characters copied (size when the path was cut), 0
// on failure. Like the Win32 call, a cut path is not terminated.
unsigned platformGetModuleFileName(char* buf, unsigned size);
// exit() of the C runtime: ends the process from any thread.
[[noreturn]] void platformExitProcess(int code);
// GetCurrentProcessId.
uint32_t platformGetProcessId();
// Linux: makes the locale that the environment selects one that the JVM's
// setlocale(LC_ALL, "") can set, reading UTF-8, so that it decodes non-ASCII paths: a category
// whose locale is not installed (LC_ALL's, when it names one) and a character type of "C" or
// "POSIX" are set to C.UTF-8 where the system has it; an installed LC_ALL is kept. Changes the
// environment: call it before any other thread starts. Returns a static text that says what it
// set, or null when it set nothing (or what it could set would not help). Windows: null.
const char* platformCoerceLocale();
// Linux: when the locale the environment selects cannot represent the path (non-ASCII letters
// under an ASCII locale), a malloc'd message that says so and what to do; null otherwise.
// Windows: null.
char* platformDescribeUnreadablePath(const char* path);

// ---------------------------------------------------------------------------------------------
// Messages and the console streams (FormatMessageA, MessageBoxA, GetStdHandle)
// ---------------------------------------------------------------------------------------------

// FormatMessageA(FROM_SYSTEM): a malloc'd text for the code with its trailing line break, or
// null when the system has none.
char* platformFormatSystemError(uint32_t code);
// MessageBoxA(NULL, text, "Error", MB_OK | MB_ICONERROR): blocks until dismissed; returns at
// once when there is no display.
void platformShowErrorBox(const char* text);
// Whether the standard output and error go to different places (GetStdHandle of both, then
// GetFileType and GetFileInformationByHandle; Linux: fstat of descriptors 1 and 2). 0 when
// they are one file, pipe or console, or either is missing.
int platformConsoleStreamsDiffer();
// Linux: until platformEndOutputCopy, whatever the process writes to its standard output and
// error (the JVM's Java code writes there directly) still reaches them and is handed to sink as
// well, from other threads. Returns 1 when the copy runs. Windows: does nothing, returns 0.
int platformStartOutputCopy(void (*sink)(const char* text, size_t length));
// Puts both streams back and returns once everything written before has reached sink (or a
// few seconds have passed, when the console does not take it). A child process that shares
// the streams keeps writing to the console through the copy, without the sink.
void platformEndOutputCopy();

// ---------------------------------------------------------------------------------------------
// The JVM ending the process (exit, _exit and abort of the C library)
// ---------------------------------------------------------------------------------------------

// The JVM library's exit, _exit and abort reach watchers of ours, so that the JVM needs no hook
// options. Linux: the program exports the three ahead of the C library's, and the JVM library's
// calls bind to them; each calls its watcher (when set) and then the C library's. exiting gets
// exit's code; ending gets _exit's and aborting runs before abort, both where a crash handler
// may be running. Windows: the entries for the three in jvm.dll's import table are pointed at
// ours; there the JVM gives up through _exit, which goes to aborting. Returns 1 when the JVM
// library's calls reach the watchers, 0 otherwise (the caller then needs the JVM's hooks).
int platformWatchProcessEnd(void (*exiting)(int code), void (*ending)(int code),
                            void (*aborting)());

// ---------------------------------------------------------------------------------------------
// Per-user places (the LOCALAPPDATA variable, GetTempPathA; XDG directories on Linux)
// ---------------------------------------------------------------------------------------------

// The application's per-user state directory, created when missing: %LOCALAPPDATA%\<name> on
// Windows, $XDG_STATE_HOME/<name> (else ~/.local/state/<name>) on Linux. A malloc'd path, or
// null when there is none or it cannot be created.
char* platformGetUserStateDir(const char* name);
// The user's home for "$HOME" in the launcher's settings: HOME, else on Windows USERPROFILE
// (the profile, which HOME seldom names there) and on Linux the password database's entry;
// a malloc'd copy, or null when there is none.
char* platformGetUserHome();
// The per-user cache root as a malloc'd path: %LOCALAPPDATA% on Windows, $XDG_CACHE_HOME
// (when absolute) else $HOME/.cache on Linux; null when the environment names none.
char* platformGetUserCacheDir();
// GetTempPathA: the per-user directory for temporary files, malloc'd, without a trailing
// separator; $TMPDIR (when absolute) else /tmp on Linux.
char* platformGetTempDir();

// The application's per-user settings directory, not created: %APPDATA%\<name> on Windows,
// $XDG_CONFIG_HOME/<name> (else ~/.config/<name>) on Linux. A malloc'd path, or null when the
// environment names none.
char* platformGetUserConfigDir(const char* name);

// ---------------------------------------------------------------------------------------------
// Installed Java runtimes, for the search that "-useJavaVersion" starts
// ---------------------------------------------------------------------------------------------

// The machine this program runs as, named as runtime_machine.h names them: "x86_64".
extern const char* const platformMachineName;
// The directories whose subdirectories are registered runtimes, as one malloc'd list split by
// platformListSeparator: the usual vendor directories under %ProgramFiles% on Windows;
// /usr/lib/jvm, /usr/java, /opt and ~/.sdkman/candidates/java on Linux.
char* platformRuntimeParentDirs();
// RegOpenKeyExA (KEY_WOW64_64KEY) of the key below HKEY_LOCAL_MACHINE, then HKEY_CURRENT_USER,
// and of each key below it down to depth levels: visit gets every string value (REG_SZ, or
// REG_EXPAND_SZ expanded) whose name is one of names. Linux: nothing.
void platformVisitRegistryStrings(const char* key, int depth, const char* const* names,
                                  int nameCount, void (*visit)(const char* value, void* context),
                                  void* context);

// ---------------------------------------------------------------------------------------------
// Output for the code the JVM calls back (its print hook, its crash path), which touches neither
// the JVM's FILE* nor any C runtime's stdio
// ---------------------------------------------------------------------------------------------

// vsnprintf of a C99-complete formatter of our own build ("%zu", "%lld", "%hhd"): mingw's own
// on Windows, whatever C runtime the process loaded; the C library's on Linux.
int platformFormatText(char* buffer, size_t size, const char* format, va_list args);
// Which console stream a FILE* of the JVM's C runtime stands for, told by its address alone
// (Windows: against the standard output and error of the Universal C runtime and of msvcrt,
// where loaded; Linux: its descriptor, the C library being one): 1 or 2, or 0 for any other
// stream (a log file the JVM opened with -Xlog:...:file=).
int platformStreamNumber(const void* stream);
// Writes to a stream of the JVM's that is no console stream, through the C runtime that owns it
// (Linux: the one C library; Windows: the Universal C runtime's fwrite where it is loaded, as
// in every process with a real jvm.dll, else msvcrt's).
void platformWriteJvmStream(void* stream, const char* text, size_t length);
// WriteFile to GetStdHandle(STD_OUTPUT_HANDLE or STD_ERROR_HANDLE) for stream 1 or 2 (Linux:
// write to descriptor 1 or 2), all of the text unless the stream fails.
void platformWriteConsole(int stream, const char* text, size_t length);
// An output opened now, to be written later where nothing else may be done (a crash handler):
// -1 when there is none.
typedef intptr_t PlatformOutput;
// DuplicateHandle of GetStdHandle(STD_ERROR_HANDLE) (Linux: a close-on-exec dup of descriptor
// 2), so that it reaches the real console whatever is put on the stream later.
PlatformOutput platformOpenErrorOutput();
// CreateFileA(FILE_APPEND_DATA, OPEN_EXISTING), shared for reading, writing and deleting
// (Linux: open O_WRONLY | O_APPEND | O_CLOEXEC) of an existing file.
PlatformOutput platformOpenAppendOutput(const char* path);
// WriteFile (Linux: write) until all is written or it fails: async-signal-safe.
void platformWriteOutput(PlatformOutput output, const char* text, size_t length);
// The line break of a text file on the platform: "\r\n" or "\n".
extern const char* const platformLineBreak;
void platformCloseOutput(PlatformOutput output);

// ---------------------------------------------------------------------------------------------
// What the JVM keeps of its defaults: its signals and its native library path
// ---------------------------------------------------------------------------------------------

// 1 on Windows: without a splash the VM gets "-Xrs", so that console events stay away from it.
// 0 on Linux: SIGTERM, SIGINT and SIGHUP run the shutdown hooks and SIGQUIT prints a thread
// dump, as under the java command.
extern const int platformJvmReducesSignals;
// 1 on Linux: the installation's library directories come before the JVM's own default
// java.library.path, through platformBeginJvmLibraryPath. 0 on Windows: they are the whole
// java.library.path, given as an option.
extern const int platformJvmKeepsDefaultLibraryPath;
// Linux: puts the directories in front of LD_LIBRARY_PATH, from which the JVM builds its
// default java.library.path (followed by its built-in system directories) while it is
// created, and returns a malloc'd copy of the value set; null when the directories are empty.
// Windows: does nothing, returns null.
char* platformBeginJvmLibraryPath(const char* dirs);
// Puts LD_LIBRARY_PATH back as it was before platformBeginJvmLibraryPath, so that the
// application and its child processes see the user's own value.
void platformEndJvmLibraryPath();

// ---------------------------------------------------------------------------------------------
// Files (CreateDirectoryA, GetFileAttributesExA, MoveFileExA, DeleteFileA, CreateFileA,
// GetDiskFreeSpaceExA)
// ---------------------------------------------------------------------------------------------

// CreateDirectoryA: 1 when the directory was made or is there already.
int platformMakeDir(const char* path);
// GetFileAttributesExA: 1 when the path exists, with its size, last write time (seconds since
// 1970) and whether it is a directory.
int platformGetFileInfo(const char* path, uint64_t* size, int64_t* modified, int* isDir);
// MoveFileExA(MOVEFILE_REPLACE_EXISTING): 1 on success; readers of the old file keep it.
int platformRenameFile(const char* from, const char* to);
// DeleteFileA: 1 on success.
int platformRemoveFile(const char* path);
// GetDiskFreeSpaceExA: 1 with the bytes the user may still write below dir.
int platformGetFreeSpace(const char* dir, uint64_t* bytes);
// CreateFileA(CREATE_NEW) with the text: 1 when this call made the file, 0 when it was there.
// Linux: mode 0600, for the user alone.
int platformCreateNewFile(const char* path, const char* text);

// --- Private files of the per-user cache: another local user may plant files and links. ---

// Makes the directory when it is missing and then checks it: 1 when it is a directory, no
// link, that the user owns and that nobody else may write. Linux: mkdir with 0700 and chmod to
// 0700 whatever the umask. Windows: CreateDirectoryA (the per-user parent's protection), then
// the owner of GetNamedSecurityInfoA is the process's user.
int platformMakeOwnDir(const char* path);
// A new, empty directory below parent that only the user may enter, named <prefix> and six
// more characters: mkdtemp (mode 0700) on Linux; CreateDirectoryA of a fresh random name on
// Windows. A malloc'd path, or null.
char* platformMakePrivateTempDir(const char* parent, const char* prefix);
// RemoveDirectoryA of an empty directory: 1 on success.
int platformRemoveDir(const char* path);
// Leaves the user alone able to write the file (Linux: chmod 0600, for files another program
// made under the user's umask; Windows: nothing, the per-user directory's protection holds).
int platformRestrictFileToUser(const char* path);
// 1 when the path is a regular file, no link, that the user owns and that nobody else may
// write (lstat on Linux; on Windows no reparse point, and the owner is the process's user).
int platformFileIsOwn(const char* path);
// GetFileAttributesExA: 1 when the path exists, with its size and its last write time in the
// file system's finest unit (Linux: nanoseconds since 1970; Windows: 100 ns ticks since 1601),
// so that a write within the same second still changes it.
int platformGetFileStamp(const char* path, uint64_t* size, int64_t* stamp);
// Makes a new file (CREATE_NEW) and gives it size bytes on disk (posix_fallocate; Windows:
// SetEndOfFile), so that the space stays the user's until the file is removed or truncated.
// 1 when the whole size is held; otherwise the file is gone.
int platformReserveFile(const char* path, uint64_t size);

// ---------------------------------------------------------------------------------------------
// Reading a file at 64-bit offsets (CreateFileA(GENERIC_READ, OPEN_EXISTING), GetFileSizeEx,
// SetFilePointerEx, ReadFile, CloseHandle)
// ---------------------------------------------------------------------------------------------

struct PlatformReadFile;
// Opens an existing file, not a directory, for reading, shared for reading, writing and
// deleting (Linux: open O_RDONLY | O_CLOEXEC, fstat); its size in *size. Null when it cannot.
PlatformReadFile* platformOpenReadFile(const char* path, uint64_t* size);
// Reads exactly size bytes at the offset, which may lie past 2 and 4 GiB (Linux: pread).
// 1 on success, 0 on an error or a short read.
int platformReadFileAt(PlatformReadFile* file, uint64_t offset, void* buffer, size_t size);
void platformCloseReadFile(PlatformReadFile* file);

// ---------------------------------------------------------------------------------------------
// Directory listings (FindFirstFileA / FindNextFileA / FindClose)
// ---------------------------------------------------------------------------------------------

struct PlatformDirListing;
// Opens a listing of the directory (the "dir\*" pattern of FindFirstFileA); null when the
// directory does not exist or cannot be listed. Linux lists names alphabetically without regard
// to case, as NTFS does.
PlatformDirListing* platformOpenDirListing(const char* dir);
// The next entry's name ("." and ".." included), or null at the end. Valid until the next call.
const char* platformNextDirEntry(PlatformDirListing* listing);
// Whether the entry last returned is a directory reached through a link (a symbolic link or
// a junction), which a recursive scan must not follow blindly.
int platformDirEntryIsLink(PlatformDirListing* listing);
void platformCloseDirListing(PlatformDirListing* listing);

// ---------------------------------------------------------------------------------------------
// Canonical paths (GetFullPathNameW / GetLongPathNameW / LCMapStringW; Linux: realpath)
// ---------------------------------------------------------------------------------------------

// One text for every way of typing the same existing path, for keys that must not depend on
// how the user or a shortcut spelled it (the single-instance endpoint's hash, a per-installation
// cache's key). Windows: the full path (".", ".." and '/' resolved against the current
// directory), each 8.3 short name replaced by its long name, upper-cased as the file system
// compares names (the invariant locale); Linux: realpath (links resolved; names keep their case,
// since the file system tells them apart). No trailing separator except a root's. A malloc'd
// text in the process's code page; a path that does not exist keeps the names it has (Windows:
// still full and upper-cased; Linux: as given); null only when memory runs out.
char* platformCanonicalPath(const char* path);

// ---------------------------------------------------------------------------------------------
// Dynamic libraries (LoadLibraryA / GetProcAddress / GetLastError)
// ---------------------------------------------------------------------------------------------

// ERROR_MOD_NOT_FOUND: the library file (or a dependency) is missing.
extern const uint32_t platformErrorModNotFound;
// Whether a load's error code means something to the user: Windows' GetLastError does; on
// Linux the code is our own and the loader's words (dlerror) are the whole description.
extern const bool platformLoadErrorHasCode;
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
// size could be reserved. Linux reserves address space for the size plus what a JVM reserves
// beside its heap (class space, code cache, metaspace, thread stacks), about 2.5 GiB.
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

// ---------------------------------------------------------------------------------------------
// Splash window and the window list (LoadImageA, RegisterClassExA, CreateWindowExA, the
// message loop, EnumWindows, SetTimer, SystemParametersInfoA). Linux draws on X11, with
// libX11 loaded at run time: without a display or libX11 there is no splash window.
// ---------------------------------------------------------------------------------------------

struct PlatformBitmap;
struct PlatformWindow;
struct PlatformRect {
    int32_t left, top, right, bottom;
};

// LoadImageA(instance, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), and its width and height
// (GetObjectA); a path ending in ".png" is decoded as a PNG. Null, with *why set to a static
// text, when the file is missing or is not a loadable bitmap. The bitmap is never released.
PlatformBitmap* platformLoadBitmap(void* instance, const char* path, int32_t* width,
                                   int32_t* height, const char** why);
// The same for a splash image in memory (a jar's entry): a PNG when png, else a BMP. A PNG
// keeps its alpha channel: the window shows the desktop through its transparent parts.
PlatformBitmap* platformLoadBitmapData(void* instance, const uint8_t* data, size_t size, int png,
                                       int32_t* width, int32_t* height, const char** why);
// How much the display is scaled, for the splash image's @2x and @1.5x forms: Windows, the DPI
// of the monitor that holds the pointer over 96; X11, the Xft.dpi resource over 96, else
// GDK_SCALE; 1 when unknown.
double platformGetDisplayScale();
// Registers the class "VtSplashScreen" (once) and creates its window, not yet shown: a popup
// with a thin border (Linux: borderless) of the given outer size at CW_USEDEFAULT, painting
// the bitmap at the top-left corner of its client area. Null, with *why set to a static text,
// when it cannot be created (Linux: no display, no libX11). Called on the thread that runs
// the message loop.
PlatformWindow* platformCreateSplashWindow(void* instance, PlatformBitmap* bitmap, int32_t width,
                                           int32_t height, const char** why);
// The work area of the monitor that holds the pointer, else of the primary one.
void platformGetWorkArea(PlatformRect* area);
// GetWindowRect.
void platformGetWindowRect(PlatformWindow* window, PlatformRect* rect);
// SetWindowPos(window, NULL, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE).
void platformMoveWindow(PlatformWindow* window, int32_t x, int32_t y);
// ShowWindow(window, showCommand), UpdateWindow and SetForegroundWindow.
void platformShowWindow(PlatformWindow* window, int showCommand);
// DestroyWindow: only the first call on a window takes it down.
void platformDestroyWindow(PlatformWindow* window);
// GetWindowThreadProcessId: the id of the process that owns the window, 0 when unknown.
uint32_t platformGetWindowProcessId(PlatformWindow* window);
// IsWindowVisible (Linux: the window is viewable).
int platformIsWindowVisible(PlatformWindow* window);
// EnumWindows: calls visitor for every top-level window while it returns non-zero.
typedef int (*PlatformWindowVisitor)(PlatformWindow* window, intptr_t param);
void platformEnumWindows(PlatformWindowVisitor visitor, intptr_t param);
// SetTimer(window, 1, 1, NULL): the thread that owns the window gets a message at once.
void platformSetTimer(PlatformWindow* window);
// The message loop of the thread that created the splash window (GetMessageA,
// TranslateMessage, DispatchMessageA), calling afterMessage after every dispatched message.
// Returns the code of the quit message that ends it.
int platformRunMessageLoop(void (*afterMessage)());
// PostThreadMessageA(WM_QUIT, code) to that thread, from any thread.
void platformPostQuit(int code);

// ---------------------------------------------------------------------------------------------
// Child processes (CreateProcessA / WaitForSingleObject / GetExitCodeProcess): the kit's tools,
// and the background step that outlives the launcher
// ---------------------------------------------------------------------------------------------

// "windows" or "linux": the target this program was built for.
extern const char* const platformTargetName;
// Runs argv[0] (a path, or a name looked up on PATH alone, never in the current directory or
// the program's own) with the arguments of the null-terminated
// argv and waits for it. Its standard output and error, together, go to a malloc'd text in
// *output when output is not null. Returns the exit code, or -1 when it could not be started.
int platformRunProcess(const char* const* argv, char** output);
// The same with input as the child's whole standard input (null: the child shares ours). The
// input is written before the output is read, so it must fit a pipe's buffer (4 KiB at most).
int platformRunProcessWithInput(const char* const* argv, const char* input, char** output);
// Below a JRE home: "\bin\java.exe" or "/bin/java".
extern const char* const platformJavaCommandRelPath;
// CreateProcessA of argv[0] with the arguments, detached from the console (no window), its
// output and errors appended to outputPath and no input; it outlives the launcher. 1 when
// it started, with its process id in *pid when pid is not null.
int platformStartBackgroundProcess(char* const* argv, const char* outputPath, uint32_t* pid);
// OpenProcess and GetExitCodeProcess: 1 while the process with this id runs.
int platformProcessIsAlive(uint32_t pid);

// ---------------------------------------------------------------------------------------------
// One instance per user and installation: a local endpoint that only the current user can
// reach. Linux: a Unix domain socket <dir>/<name>, where dir is $XDG_RUNTIME_DIR or else
// /tmp/.launcher-<uid>, either owned by the user, of mode 0700 and no link; a lock file beside
// it serialises claiming, and a connection from another uid is refused (SO_PEERCRED). Windows:
// the named pipe \\.\pipe\<name>-<user SID>, whose DACL grants the current user alone, with
// no remote clients; a sender checks that the pipe's server runs as the same user.
// ---------------------------------------------------------------------------------------------

struct PlatformInstanceEndpoint;
struct PlatformInstanceConnection;

enum PlatformInstanceRole {
    platformInstanceUnavailable = 0, // no endpoint can be used here: *why says why
    platformInstanceSender = 1,      // an instance listens: *connection is connected to it
    platformInstanceOwner = 2,       // none did: *endpoint now listens, this process owns it
};
// Connects to the endpoint of that name (letters, digits, '-', '_', '.'), or, when nothing
// answers there (never made, or left by a process that ended), claims it. Of the processes
// that try at once, exactly one becomes the owner. Waiting to connect or to claim ends after
// waitMilliseconds (unavailable, *why says so), and the connection's deadline is then.
// Windows: the pipe is opened for identification only, and its server must run as this user.
PlatformInstanceRole platformOpenInstanceEndpoint(const char* name, uint32_t waitMilliseconds,
                                                  PlatformInstanceConnection** connection,
                                                  PlatformInstanceEndpoint** endpoint,
                                                  const char** why);
// The endpoint's full path or pipe name, for the log.
const char* platformInstanceEndpointName(PlatformInstanceEndpoint* endpoint);
// Waits for the next connection: 1 with *connection set, whose deadline is milliseconds from
// now; 0 when one was refused (another user's, *why says so) and the endpoint goes on; -1 when
// the endpoint is stopped or broken.
int platformAcceptInstanceConnection(PlatformInstanceEndpoint* endpoint, uint32_t milliseconds,
                                     PlatformInstanceConnection** connection, const char** why);
// Stops listening: the name goes (when it is still this endpoint's: Linux compares the
// socket's device and inode), connections not yet accepted are dropped, and a waiting accept
// returns -1. Only the first call does anything, so a later owner's name never goes. Safe from
// any thread.
void platformStopInstanceEndpoint(PlatformInstanceEndpoint* endpoint);
// Moves the connection's deadline to milliseconds from now. Every send and receive ends by the
// deadline, so a peer that is silent or sends a byte now and then holds a connection no longer.
void platformSetInstanceDeadline(PlatformInstanceConnection* connection, uint32_t milliseconds);
// 1 when all the bytes went out; 0 when the peer ended or failed; -1 at the deadline.
int platformSendInstanceBytes(PlatformInstanceConnection* connection, const void* bytes,
                              size_t size);
// 1 when exactly size bytes came; 0 at the end or on an error; -1 at the deadline.
int platformReceiveInstanceBytes(PlatformInstanceConnection* connection, void* bytes, size_t size);
void platformCloseInstanceConnection(PlatformInstanceConnection* connection);
// GetCurrentDirectoryA: a malloc'd path, or null.
char* platformGetCurrentDir();

// ---------------------------------------------------------------------------------------------
// The taskbar's application identity (Windows 7 and later): windows and pinned shortcuts with
// one AppUserModelID group as one application. Linux has no such ID.
// ---------------------------------------------------------------------------------------------

// SetCurrentProcessExplicitAppUserModelID, looked up in shell32 at run time (the launcher
// imports no shell32): 1 when the ID is set; 0 where there is none to set (Linux) or it fails.
int platformSetAppUserModelId(const char* id);
// The CompanyName of the program's own version resource (FindResource of RT_VERSION), as a
// malloc'd text; null when it has none (always on Linux).
char* platformGetOwnCompanyName();

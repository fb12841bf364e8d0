// The process entry on Windows. The C runtime has split the command line into __argc/__argv.
// launcher.exe and its windowed twin launcherw.exe are linked from this same file; only the
// subsystem in the image header tells them apart.
#include "launcher/launch_sequence.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// The library's default terminate handler names the exception through the C++ demangler,
// which alone would take 45 KiB of the exe. The launcher throws nothing itself; what could
// still reach here (a failed thread start inside the library) ends the process as the
// default handler would, without the name.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    abort();
}
} // namespace __gnu_cxx

namespace {
bool isWindowedImage(HINSTANCE instance) {
    const char* base = reinterpret_cast<const char*>(instance);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

bool hasStdHandle(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Points a stream that has no handle at the console. Wine's C runtime leaves such a stream of
// a GUI program without a descriptor and will not reopen it: give it one first.
void reopenOnConsole(FILE* stream, int descriptor) {
    if (freopen("CONOUT$", "w", stream))
        return;
    int console = _open("CONOUT$", _O_WRONLY);
    if (console < 0)
        return;
    if (_dup2(console, descriptor) == 0)
        stream->_file = descriptor;
    _close(console);
}

// A GUI program gets no console of its own. Started from a console, it writes to that one, so
// that log lines and error texts still reach the user there; output the starter redirected (a
// pipe, a file) stays where it was sent. Wine attaches a GUI child to its parent's console
// itself, hence "access denied": attached already.
void attachParentConsole() {
    bool hasOut = hasStdHandle(STD_OUTPUT_HANDLE);
    bool hasErr = hasStdHandle(STD_ERROR_HANDLE);
    if (hasOut && hasErr)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
        return;
    if (!hasOut)
        reopenOnConsole(stdout, 1);
    if (!hasErr)
        reopenOnConsole(stderr, 2);
}
} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
    (void)hPrevInstance;
    (void)lpCmdLine;
    if (isWindowedImage(hInstance))
        attachParentConsole();
    // A console image's start-up code always passes SW_SHOWDEFAULT: the starter's own show
    // value (a launch started minimised or hidden) is in the start-up information.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    if (startup.dwFlags & STARTF_USESHOWWINDOW)
        nShowCmd = startup.wShowWindow;
    else
        nShowCmd = SW_SHOWDEFAULT;
    return launcherMain(__argc, __argv, hInstance, nShowCmd);
}

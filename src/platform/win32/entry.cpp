// The process entry on Windows. The C runtime has split the command line into __argc/__argv.
#include "launcher/launch_sequence.h"

#include <cstdlib>
#include <windows.h>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
    (void)hPrevInstance;
    (void)lpCmdLine;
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

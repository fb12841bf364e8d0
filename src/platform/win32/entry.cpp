// The process entry on Windows. The C runtime has split the command line into __argc/__argv.
#include "launcher/launch_sequence.h"

#include <cstdlib>
#include <windows.h>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
    (void)hPrevInstance;
    (void)lpCmdLine;
    return launcherMain(__argc, __argv, hInstance, nShowCmd);
}

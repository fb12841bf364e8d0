#pragma once

#include "platform/platform.h"

// 1 unless a splash window is shown; the JVM then gets "-Xrs".
extern int noSplash;

// The launch sequence, run by the process entry (WinMain on Windows, main on Linux) on the
// primary thread. instance and showCommand are WinMain's hInstance and nShowCmd; Linux passes
// null and 0. Returns the process exit code.
int launcherMain(int argc, char** argv, void* instance, int showCommand);

// The launcher routine: runs the application with progArgs, and with the splash watcher when a
// splash window is shown. A thread start routine in the splash path, called directly otherwise.
uint32_t launcherThread(void* parameter);

// Fills a launch record of its own with the arguments and the watcher and hands it to the
// runner; returns what the runner returns, once main has returned and the VM is torn down.
int runJavaApplication(int argc, char** argv, PlatformThreadRoutine watcherRoutine);

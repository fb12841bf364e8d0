#pragma once

// The launch sequence, run by the process entry (WinMain on Windows, main on Linux) on the
// primary thread. instance and showCommand are WinMain's hInstance and nShowCmd; Linux passes
// null and 0. Returns the process exit code.
int launcherMain(int argc, char** argv, void* instance, int showCommand);

// The process entry on Linux: an ordinary main that does what WinMain does on Windows.
#include "launcher/launch_sequence.h"

int main(int argc, char** argv) {
    return launcherMain(argc, argv, nullptr, 0);
}

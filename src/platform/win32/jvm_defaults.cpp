// Windows keeps the launcher's own choices: "-Xrs" without a splash, so that console events stay
// away from the JVM, and the installation's directories alone as java.library.path.
#include "platform/platform.h"

const int platformJvmReducesSignals = 1;
const int platformJvmKeepsDefaultLibraryPath = 0;

char* platformBeginJvmLibraryPath(const char* dirs) {
    (void)dirs;
    return nullptr;
}

void platformEndJvmLibraryPath() {}

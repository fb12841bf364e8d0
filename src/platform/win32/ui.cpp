// User interface on Windows: the "Error" box.
#include "platform/platform.h"

#include <windows.h>

void platformShowErrorBox(const char* text) {
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
}

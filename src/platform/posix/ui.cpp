// User interface on Linux. Without a dialog of our own yet, the "Error" box shows nothing
// beyond the console line that fatalError prints.
#include "platform/platform.h"

void platformShowErrorBox(const char* text) { (void)text; }

// Process-wide launcher state: final before the launcher routine starts.
#pragma once

#include "support/strings.h"

// The process arguments, program path first, extended by EXTEND_COMMAND_LINE.
extern StringList progArgs;
// 1 unless a splash window is shown; the JVM then gets "-Xrs".
extern int noSplash;

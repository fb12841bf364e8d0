// Where the JVM writes its crash report (hs_err_pid<pid>.log): unless the user chose a place
// with -XX:ErrorFile, the application's per-user state directory, where the log falls back to,
// rather than whatever the current directory is (often one the user cannot write or find).
#pragma once

#include "support/strings.h"

// Adds "-XX:ErrorFile=<state dir>/hs_err_pid%p.log" unless the options or JAVA_TOOL_OPTIONS
// set -XX:ErrorFile, and has the crash path name that file when the VM aborts.
void addCrashFileOption(StringList* options);

// The user's own JVM options: <Name>.vmoptions in the application's per-user settings directory
// (%APPDATA%\<Name> on Windows, $XDG_CONFIG_HOME/<Name> or ~/.config/<Name> on Linux). The
// installation never writes it, so it outlives every upgrade.
#pragma once

#include "support/strings.h"

// The file's path, as a new dynamic string; null when the environment names no such directory.
char* userVmOptionsPath();

// Appends the file's options: one a line, blank lines and lines starting with '#' left out,
// "$APPDIR", "$HOME" and "${NAME}" put in, refused as JDK_JAVA_OPTIONS refuses (the process then
// ends with a message that names the file). A missing file adds nothing.
void addUserVmOptions(StringList* options);

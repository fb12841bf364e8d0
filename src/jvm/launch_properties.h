// The system properties a JVM started by java -jar has, which tools and applications read:
// sun.java.command (jps and jcmd name the process by it) and jpackage.app-path (the native
// launcher an application restarts itself through).
#pragma once

#include "support/strings.h"

// Appends "-Dsun.java.command=<jar> <arguments>" and "-Djpackage.app-path=<this executable>"
// unless the options hold the property already: the user's own setting wins.
void addLaunchProperties(int argc, char* const* argv, StringList* options);

// What the application jar's manifest asks of the JVM, as java -jar honours it: Add-Opens and
// Add-Exports (to every unnamed module), Enable-Native-Access and Launcher-Agent-Class.
#pragma once

#include "support/strings.h"

// Reads the application jar's manifest and appends the JVM options its attributes call for on
// the runtime at jreHome. A jar without these attributes adds nothing and logs nothing. Ends
// the process, as java does, for an Enable-Native-Access value that the runtime refuses.
void addManifestJvmOptions(const char* jreHome, StringList* options);
// The Launcher-Agent-Class whose agentmain runs before main; null when there is none or the
// runtime cannot run it.
const char* getLauncherAgentClass();
// Whether the manifest names a JavaFX-Application-Class, which java -jar starts through JavaFX's
// own launcher.
int manifestNamesFxApplication();

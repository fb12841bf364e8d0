// The option list of a new VM: the default module option, JDK_JAVA_OPTIONS's options, the JVM
// options among the arguments, class path, library path where the platform wants it, what the
// application jar's manifest asks for, the properties java -jar sets, "-Xrs" where the platform
// wants it, and the heap options.
#pragma once

#include "support/strings.h"

// Copies of the arguments that begin with "-D", "/D", "-X", "/X" or "--", in argument order;
// null, with *count left as it was, when there are none.
char** selectJvmOptions(int argc, char* const* argv, unsigned* count);
// Releases every copy and the array; sets both to empty.
void freeJvmOptions(char*** array, unsigned* count);

// The launch sequence's decision: 1 (the default) unless a splash window is shown; without one
// the VM gets "-Xrs" where the platform reduces the JVM's signal use.
void setNoSplash(int value);

// Builds the whole list, on an empty one, for a runtime loaded from jreHome (null when unknown),
// sizing the heap with the platform's probe. The indexes are those of the last "-Xmx" and "-Xms".
void assembleJvmOptions(int argc, char* const* argv, const char* jreHome, StringList* options,
                        int* xmxIndex, int* xmsIndex);

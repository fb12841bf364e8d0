// What a Java runtime says of itself in the "release" file at its home.
#pragma once

// 1 when the MODULES line of <jreHome>/release names the module, 0 otherwise (no file, no
// such line, or a runtime without that module).
int runtimeListsModule(const char* jreHome, const char* module);
// The path of that file, as a new dynamic string the caller frees.
char* runtimeReleaseFile(const char* jreHome);

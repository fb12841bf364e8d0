// What a Java runtime says of itself in the "release" file at its home.
#pragma once

// 1 when the MODULES line of <jreHome>/release names the module, 0 otherwise (no file, no
// such line, or a runtime without that module).
int runtimeListsModule(const char* jreHome, const char* module);
// The path of that file, as a new dynamic string the caller frees.
char* runtimeReleaseFile(const char* jreHome);
// The feature release of JAVA_VERSION="..." (8 for "1.8.0_392", 17 for "17.0.15"); 0 when
// the file or the line is missing.
int runtimeJavaVersion(const char* jreHome);

// Locating and loading the JVM library: the one home named by "-useJreHomeDir", or every PATH
// element tried as a JRE home; with "-useJavaVersion", the search of java_search.h. Once loaded,
// the library stays loaded and answers every lookup.
#pragma once

// The address of an export of the JVM library, or null when no JRE home yields it.
void* getJvmDllProc(const char* procName);
// Tries one JRE home; its bin directory stays on PATH only when its library loaded.
void* getJvmDllProcFromJreHome(const char* procName, const char* jreHome);
// The JRE home the library was loaded from, as it was given; null while none is loaded.
const char* getLoadedJreHome();

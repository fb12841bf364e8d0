// The class path and the native library path, discovered from the installation's layout.
#pragma once

// Rebuilt from the disk at every call; the module's own string, valid until the next call.
char* getClassPath();
char* getLibraryPath();

void appendPathEntries(char** list, const char* candidate, const char* subdirSuffix,
                       const char* entrySuffix);
int endsWith(const char* name, const char* suffix);
int endsWithSeparator(const char* text);
int endsWithChar(const char* text, char c);

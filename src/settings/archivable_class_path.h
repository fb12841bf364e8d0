// The class path a class-data archive can be made for. The JVM refuses to archive with a
// non-empty directory on the class path, yet a directory that holds only jars (listed on their
// own), the splash bitmap, the environment file and native libraries gives a class loader
// nothing to find.
#pragma once

// A new dynamic string: the class path without such directories. Null, with *blocking set to
// a new dynamic string naming it, when a directory holds anything else.
char* archivableClassPath(const char* classPath, char** blocking);

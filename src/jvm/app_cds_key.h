// The key of a class-data archive: <place>-<content>. <place> hashes the installation's
// directory and the runtime (its home and its release file), so that installations and
// runtimes never share an archive; <content> hashes the class path, the size and time of every
// jar on it and the VM options that decide whether an archive can be mapped.
#pragma once

#include "support/strings.h"

// The key as a new dynamic string; null, with a log line, when the runtime has no release file.
char* cdsKey(const char* jreHome, const char* classPath, const StringList* options);
// Whether the VM option decides the archive's shape (heap past 32 GiB, collector, compressed
// references, modules); these, and no other, go to the background creation.
int isArchiveShapeOption(const char* option);

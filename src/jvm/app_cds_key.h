// The key of a class-data archive: <place>-<classes>-<options>. <place> hashes the
// installation's directory and the runtime (its home and its release file), so that
// installations and runtimes never share an archive; <classes> hashes the class path and the
// size and time of every jar on it; <options> the VM options that decide whether an archive can
// be mapped. Keys that differ in <options> alone live side by side (two option sets of one
// installation); a key whose <classes> differ from the current one's is stale.
#pragma once

#include "support/strings.h"

#include <cstddef>

// Room for a key and its terminator: three 16-digit parts and two dashes.
const size_t cdsKeySize = 3 * 16 + 2 + 1;
// The length of the key's first parts with the dash after them (1 or 2 parts); 0 when the key
// has fewer.
size_t cdsKeyPartsLength(const char* key, int parts);

// The key as a new dynamic string; null, with a log line, when the runtime has no release file.
char* cdsKey(const char* jreHome, const char* classPath, const StringList* options);
// Whether the VM option decides the archive's shape (heap past 32 GiB, collector, compressed
// references, modules); these, and no other, go to the background creation.
int isArchiveShapeOption(const char* option);

// The files of the class-data archive in the user's cache: <cache>/<Name>/cds/<key>.<kind>
// (the key: app_cds_key.h). Temporary files carry a process id: <key>.<pid>.<kind>.tmp;
// <key>.owner names the process that is making the key's archive.
#pragma once

#include "support/strings.h"

#include <cstddef>
#include <cstdint>

// The most the cache directory holds: older keys go first.
extern const uint64_t cdsCacheBound;
// The free space a new archive needs: less, and none is made.
extern const uint64_t cdsFreeSpaceNeeded;

struct CdsFiles {
    char* base; // <dir>/<key>
    char* dir;
    char* key;
    char* finalJsa;
    char* tempJsa;
    char* finalAot;
    char* tempAot;
    char* tempAotConfiguration;
    char* tempAotLog;
    char* owner;    // <key>.owner
    char* useLog;   // <key>.<pid>.use.log: the VM's account of the mapping
    char* refused;  // <key>.refused: the VM did not map this key's archive once
    char* disabled; // <key>.off: nor the one made anew
};

// The "appCds" log topic.
void cdsTrace(const char* label, const char* text);

// Computes the key from the class path and the VM options, makes the directory, removes other
// keys of this place, the temporaries of processes that ended, the oldest keys past the bound,
// and a final archive of this key that is not one (kind: ".jsa" or ".aot"). A sized archive is
// the one the launcher puts in place itself, <key>.<size><kind>: its final name is null until
// there is one. 0, with a log line, when no archive can be had for this key.
int openCdsFiles(CdsFiles* files, const char* jreHome, const char* classPath,
                 const StringList* options, const char* kind, int sized);
// Puts a finished temporary archive in place under the final name, remaking the cache
// directory and copying across file systems where it must; the temporary is gone after.
int moveArchiveInto(const char* temp, const char* final);
// <base>.<size><kind>, a new dynamic string.
char* sizedArchivePath(const char* base, uint64_t size, const char* kind);
void closeCdsFiles(CdsFiles* files);
int javaCommandExists(const char* jreHome);
// The runtime's own base archives, without which the VM refuses to start when asked for a
// dynamic archive: classes.jsa, and from Java 15 on classes_nocoops.jsa for heaps that use no
// compressed references (a jlinked runtime has them only with --generate-cds-archive).
int baseArchivesExist(const char* jreHome, int version);

// Small helpers of the cache's files.
int cdsStartsWith(const char* text, const char* prefix);
int cdsEndsWith(const char* text, const char* suffix);
// <dir><separator><name> into the holder, which it returns.
char* cdsJoinPath(char** holder, const char* dir, const char* name);
// <dir>/<key><middle><kind><end>, a new dynamic string.
char* cdsCacheFile(const CdsFiles* files, const char* middle, const char* kind, const char* end);
// The process id in <key>.<pid>.<rest>, 0 when the name has none.
uint32_t cdsProcessOfName(const char* name);
// The first bytes of a small file of ours (an owner's process id, a checksum) as text; the
// number of bytes read, 0 when the file is missing or empty.
size_t cdsReadShortText(const char* path, char (&text)[32]);

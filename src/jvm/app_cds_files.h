// The files of the class-data archive in the user's cache: <cache>/<Name>/cds/<key>.<kind>
// (the key: app_cds_key.h); <key>.owner names the process that is making the key's archive.
// Temporary files lie in a private directory of the start (mkdtemp), <key>.<pid>.XXXXXX, in the
// cache, and for the archive the JDK 13 to 18 VM writes at exit in the temporary directory: no
// other user can plant a file or a link where the VM or the launcher writes.
#pragma once

#include "support/strings.h"

#include <cstddef>
#include <cstdint>

// The most the cache directory holds: older keys go first.
extern const uint64_t cdsCacheBound;
// The free space a new archive needs: less, and none is made.
extern const uint64_t cdsFreeSpaceNeeded;
// What a start that makes an archive holds on disk, in the very file the VM writes at exit, from
// the start on: the VM frees it as it opens the file, so that a file system filled while the
// application runs leaves the VM its room (a VM that cannot write there ends the process with 1).
extern const uint64_t cdsReserveSize;

struct CdsFiles {
    char* base; // <dir>/<key>
    char* dir;
    char* key;
    char* privateDir; // <dir>/<key>.<pid>.XXXXXX, or null when none could be made
    char* finalJsa;
    char* tempJsaDir; // <temp>/<key>.<pid>.XXXXXX, once openTempArchiveDir made it
    char* tempJsa;    // <tempJsaDir>/archive.jsa
    char* finalAot;
    char* tempAot;              // <privateDir>/aot.tmp
    char* tempAotConfiguration; // <privateDir>/aotconf.tmp
    char* tempAotLog;           // <privateDir>/aot.log
    char* owner;                // <key>.owner
    char* useLog;               // <privateDir>/use.log: the VM's account of the mapping
    char* refused;              // <key>.refused: the VM did not map this key's archive once
    char* disabled;             // <key>.off: nor the one made anew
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
// The private directory in the temporary directory where the VM writes the dynamic archive at
// exit (JDK 13 to 18): a cache removed while the application runs cannot end the VM there.
int openTempArchiveDir(CdsFiles* files);
// Removes the files in a private directory of ours and then the directory.
void removePrivateDir(const char* dir);
// Puts a finished temporary archive in place under the final name, its checksum first,
// remaking the cache directory and copying across file systems where it must (never a file that is
// not the user's own); the temporary is gone after.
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
size_t cdsReadShortText(const char* path, char* text, size_t size);
template <size_t size> size_t cdsReadShortText(const char* path, char (&text)[size]) {
    return cdsReadShortText(path, text, size);
}

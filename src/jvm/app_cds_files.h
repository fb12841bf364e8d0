// The files of the class-data archive in the user's cache: <cache>/<Name>/cds/<key>.<kind>,
// where the key is a hash of the runtime's release file, the class path and the size and
// time of every jar on it. Temporary files carry the process id: <key>.<pid>.<kind>.tmp.
#pragma once

#include <cstdint>

// The first four bytes of each kind of file the JVM writes.
extern const uint32_t dynamicArchiveMagic;
extern const uint32_t staticArchiveMagic;
extern const uint32_t aotConfigurationMagic;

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
};

// Computes the key and the names, makes the directory, removes other keys' files and a final
// archive of this key that is not one (kind: ".jsa" or ".aot"). A sized archive is the one the
// launcher puts in place itself, <key>.<size><kind>: its final name is null until there is one.
// 0, with a log line, when the archive cannot be had: no cache directory, or one that cannot
// be written while the archive is still to be made.
int openCdsFiles(CdsFiles* files, const char* jreHome, const char* classPath, const char* kind,
                 int sized);
// <base>.<size><kind>, a new dynamic string.
char* sizedArchivePath(const char* base, uint64_t size, const char* kind);
void closeCdsFiles(CdsFiles* files);
// A file that starts with the magic and holds more than it.
int archiveFileIsComplete(const char* path, uint32_t magic);
// 1 when the final AOT cache is there, or a background creation has finished one, which is
// then renamed into place (and named in files).
int collectAotCache(CdsFiles* files);
int javaCommandExists(const char* jreHome);
// The runtime's own base archives, without which the VM refuses to start when asked for a
// dynamic archive: classes.jsa, and from Java 15 on classes_nocoops.jsa for heaps that use no
// compressed references (a jlinked runtime has them only with --generate-cds-archive).
int baseArchivesExist(const char* jreHome, int version);

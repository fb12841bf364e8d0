// The files of the class-data archive in the user's cache: <cache>/<Name>/cds/<key>.<kind>.
// The key is <place>-<content>: <place> hashes the installation's directory and the runtime
// (its home and its release file), so that installations and runtimes never share an archive;
// <content> hashes the class path, the size and time of every jar on it and the VM options
// that decide whether an archive can be mapped. Temporary files carry a process id:
// <key>.<pid>.<kind>.tmp; <key>.owner names the process that is making the key's archive.
#pragma once

#include "support/strings.h"

#include <cstdint>

// The first four bytes of each kind of file the JVM writes.
extern const uint32_t dynamicArchiveMagic;
extern const uint32_t staticArchiveMagic;
extern const uint32_t aotConfigurationMagic;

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
// Before an archive is made: 1 when this process may make it (enough free space, a directory
// that can be written, no other process making it), and then it is the key's owner.
int claimCdsFiles(CdsFiles* files);
// The owner is now the process pid (the background creation), or no one (pid 0).
void handOverCdsFiles(const CdsFiles* files, uint32_t pid);
// The VM's mapping log, read at exit: without the mapping, the archive is removed to be made
// anew once; a second time, the key stays off.
void checkCdsMapping(const char* base, const char* useLog, const char* archive, const char* marker);
// Puts a finished temporary archive in place under the final name, remaking the cache
// directory and copying across file systems where it must; the temporary is gone after.
int moveArchiveInto(const char* temp, const char* final);
// <archive>.sum beside a finished archive: its checksum, checked before every use.
int writeArchiveSum(const char* archive);
void removeArchiveSum(const char* archive);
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
// Whether the VM option decides the archive's shape (heap past 32 GiB, collector, compressed
// references, modules); these, and no other, go to the background creation.
int isArchiveShapeOption(const char* option);

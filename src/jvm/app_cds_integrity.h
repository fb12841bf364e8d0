// Whether an archive in the cache is whole: its first bytes, and a record of our own in
// <archive>.sum beside it: the whole file's checksum, taken once as it is put in place, and its
// size and time then, checked at every start (cheap whatever the archive's size).
#pragma once

#include <cstdint>

// The first four bytes of each kind of file the JVM writes.
extern const uint32_t dynamicArchiveMagic;
extern const uint32_t staticArchiveMagic;
extern const uint32_t aotConfigurationMagic;

// A file that starts with the magic and holds more than it.
int archiveFileIsComplete(const char* path, uint32_t magic);
// <archive>.sum: the record of contents, the finished archive that is to be renamed to
// archive (a rename keeps the time). Written first, so that no start finds the archive
// without it.
int writeArchiveSum(const char* contents, const char* archive);
void removeArchiveSum(const char* archive);
// Whether <archive>.sum is the user's own and the archive still has the size and time it
// records.
int archiveSumMatches(const char* archive);

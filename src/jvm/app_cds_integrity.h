// Whether an archive in the cache is whole: its first bytes, and a checksum of our own in
// <archive>.sum beside it.
#pragma once

#include <cstdint>

// The first four bytes of each kind of file the JVM writes.
extern const uint32_t dynamicArchiveMagic;
extern const uint32_t staticArchiveMagic;
extern const uint32_t aotConfigurationMagic;

// A file that starts with the magic and holds more than it.
int archiveFileIsComplete(const char* path, uint32_t magic);
// <archive>.sum: the checksum of contents, the finished archive that is to be renamed to
// archive. Written first, so that no start finds the archive without it.
int writeArchiveSum(const char* contents, const char* archive);
void removeArchiveSum(const char* archive);
// Whether <archive>.sum is there and holds the archive's checksum.
int archiveSumMatches(const char* archive);

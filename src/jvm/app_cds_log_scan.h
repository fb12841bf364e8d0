// Reading what the VM wrote: its account of the mapping and the background creation's log.
#pragma once

#include <cstdint>

// Which of the texts the file holds, bit i for texts[i] (at most 32).
uint32_t fileTextsFound(const char* path, const char* const* texts, int count);
int fileHoldsText(const char* path, const char* text);
// The VM's mapping log, read at exit: without the mapping, the archive is removed to be made
// anew once; a second time, the key stays off. Whether the VM mapped it.
int checkCdsMapping(const char* base, const char* useLog, const char* archive, const char* marker);
// The key <base> refused the archive (why, for the log): the archive and its checksum go, and
// the key is marked refused, or off when it was refused before.
void refuseCdsArchive(const char* base, const char* archive, const char* why);

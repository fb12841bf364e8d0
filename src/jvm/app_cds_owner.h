// The owner lock: <key>.owner names the one process that makes the key's archive.
#pragma once

#include "jvm/app_cds_files.h"

#include <cstdint>

// The process named in an owner file, 0 when there is none.
uint32_t cdsOwnerProcess(const char* owner);
// Before an archive is made: 1 when this process may make it (enough free space, a directory
// that can be written, no other process making it), and then it is the key's owner.
int claimCdsFiles(CdsFiles* files);
// The owner is now the process pid (the background creation), or no one (pid 0).
void handOverCdsFiles(const CdsFiles* files, uint32_t pid);

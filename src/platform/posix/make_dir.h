// Making directories on Linux.
#pragma once

#include <string>
#include <sys/types.h>

// The modes: private (0700) for what only the user's own processes may read or add to, such
// as the log; shared (0777, as the umask allows) for caches any process of the user may fill.
const mode_t privateDirMode = 0700;
const mode_t sharedDirMode = 0777;

// Makes the directory with the mode; true when it is a directory now, made or found.
bool makeDir(const char* path, mode_t mode);
// mkdir -p: each missing directory on the way, with the mode.
bool makeDirs(const std::string& path, mode_t mode);

// Making directories on Windows.
#pragma once

#include <string>

// Makes the directory (its security inherited from its parent); true when it is a directory
// now, made or found.
bool makeDir(const char* path);
// Each missing directory on the way after the drive, then the directory itself.
bool makeDirs(const std::string& path);

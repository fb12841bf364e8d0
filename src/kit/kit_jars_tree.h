// --jars DIR: the jars go to lib, where the class path finds them; the rest of the tree (notes,
// data, settings) goes to share, off the class path, so that it keeps no archive off.
#pragma once

#include "kit/kit_layout.h"

#include <filesystem>

// Moves every file of the --jars tree just copied into lib that the class path would take as
// a resource (anything but jars, native libraries and the launcher's class-path and library
// directories) to share/<the tree's name>/, at the same relative path, and records the move.
// 0 with the error reported when a file cannot be moved.
int moveNonJarsToShare(const char* jars, const std::filesystem::path& lib,
                       const std::filesystem::path& root, KitLayout* layout);

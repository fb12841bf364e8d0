// The jars that the application jar's manifest Class-Path names, brought into the installation.
#pragma once

#include "kit/kit_layout.h"
#include "kit/kit_options.h"

#include <filesystem>
#include <string>
#include <vector>

// After --jars and --files: copies every relative Class-Path entry of the application jar and
// of the other jars on the class path (and of the jars they name, in turn) that exists, to
// where it resolves from the jar's place in the installation as it resolved from the jar's own
// directory, and each absolute one into lib/classpath_jar; warns, naming each, of entries that
// are missing, absolute, or would lie outside the installation. The jars copied are added to
// layout->analysedJars.
int copyClassPathJars(const KitOptions& o, const std::filesystem::path& root, KitLayout* layout);

// The jars on the class path that the launcher named name will discover in the laid-out tree
// at root (its own discovery, over the installation's directories), in its order, without
// the launcher's helper jar.
std::vector<std::string> discoveredClassPathJars(const std::filesystem::path& root,
                                                 const char* name);

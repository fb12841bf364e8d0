// --main-class for a jar whose manifest names none (or another): the user's jar is copied into
// lib/ under its own name, untouched, and lib/<Name>.jar is a jar of a manifest alone that
// names the main class and, on its Class-Path, the user's jar.
#pragma once

#include "kit/kit_layout.h"
#include "kit/kit_options.h"

#include <filesystem>
#include <string>

// A binary class name: Java identifiers joined by '.'.
int checkMainClassName(const char* name);
// Lays out the two jars; *appJar is where the user's jar now lies.
int layOutMainClassJar(const KitOptions& o, const std::filesystem::path& lib,
                       std::filesystem::path* appJar, KitLayout* layout);

// The installation directory that create writes: every tree the kit makes carries a marker
// file, and --force replaces only such a tree, never one that holds the command's inputs or
// the current directory.
#pragma once

#include <string>
#include <vector>

// The marker's file name, at the root of every installation the kit makes.
extern const char kitTreeMarker[];

// Writes the marker into the tree being made. 0 with an error reported when it cannot.
int writeTreeMarker(const std::string& root);
// Whether the existing directory out may be replaced: it neither holds nor is any of the inputs
// (files or directories the command reads) nor the current directory, and when it is not empty
// (--force), it was made by the kit. Otherwise reports why and returns 0. optionText is --out
// as given.
int checkReplaceable(const std::string& out, const char* optionText,
                     const std::vector<std::string>& inputs, bool empty);
// Whether out lies outside every directory tree that the command copies (a tree copied into
// itself never ends). Otherwise reports it and returns 0.
int checkOutsideCopiedTrees(const std::string& out, const char* optionText,
                            const std::vector<std::string>& trees);

// The private scratch directory a package is assembled in, and the step that puts the finished
// file at --out.
#pragma once

#include <string>

// A new private directory under the system's temporary directory; empty with an error
// reported when it cannot be made.
std::string makeWorkDir();
void removeWorkDir(const std::string& dir);
// Copies the built file next to out and renames it over out, so that --out is either the old
// file or the whole new one.
int placeOutput(const std::string& built, const std::string& out);

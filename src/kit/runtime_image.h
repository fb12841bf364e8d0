// The private runtime of an installation: which OS and architecture a JDK is for, and jlink.
#pragma once

#include <string>

// Refuses (with the reason and the way out) a runtime home that is not a JDK for the target's
// OS on x64, or whose jlink cannot link.
int checkRuntimeHome(const char* home, const char* target);
// Links home's modules (a comma list) into output, stripped, with a class-data archive of its
// own where jlink can make one; appModulePath (empty for none) holds the application's modules
// that the list names.
int buildRuntimeImage(const char* home, const char* target, const std::string& moduleList,
                      const std::string& appModulePath, const std::string& output);

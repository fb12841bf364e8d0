// The private runtime of an installation: which OS and architecture a JDK is for, and jlink.
#pragma once

#include <string>

// Refuses (with the reason) a runtime home that is not a JDK for the target's OS on x64.
int checkRuntimeHome(const char* home, const char* target);
// Builds home's modules (a comma list, or "auto" to ask jdeps about the jars) into output,
// stripped. The jars are the application jar and the extra jars.
int buildRuntimeImage(const char* home, const char* target, const char* modules,
                      const std::string& jarList, const std::string& output);

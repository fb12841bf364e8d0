// The JDK's tools as the kit runs them, and what a runtime's release file says.
#pragma once

#include <string>
#include <vector>

// The tool of the runtime itself when it is for this machine's OS; otherwise the one on PATH.
std::string jdkTool(const char* home, const char* target, const char* name);
// Runs the command and returns its exit code (-1: it could not be started); *output gets its
// stdout and stderr. input, when given, is its whole standard input (4 KiB at most).
int runTool(const std::vector<std::string>& args, std::string* output, const char* input = nullptr);
// A value of the runtime's release file (quotes removed); empty when it has none.
std::string runtimeReleaseValue(const char* home, const char* key);
// The feature version of the runtime (17 for "17.0.15", 8 for "1.8.0_402"); 0 when unknown.
int runtimeFeatureVersion(const char* home);

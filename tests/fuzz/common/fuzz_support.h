// What every fuzz target shares: an environment of its own and a scratch installation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// The process environment as the target's code sees it. getenv, setenv and unsetenv of this
// executable work on a map, not on the C library's environment (glibc's setenv never frees a
// value, so millions of runs would exhaust memory). It starts as a copy of the real environment.
typedef std::map<std::string, std::string> FuzzEnv;
const FuzzEnv& fuzzEnv();
// Puts the environment back as it was at start, after every run.
void fuzzEnvReset();
// Leaves names out of the starting environment, so that a caller's settings cannot steer a run.
void fuzzEnvForget(const char* name);
// Puts a variable into the starting environment.
void fuzzEnvPreset(const char* name, const char* value);

// A scratch directory of this process (on tmpfs when there is one), removed at exit. It holds
// bin/, and progBaseName names bin/Fuzz there. The core's log goes to /dev/null.
// Returns its path, without a trailing '/'.
const std::string& fuzzScratchDir();
// Writes the bytes to the file, replacing it; false when it cannot.
bool fuzzWriteFile(const std::string& path, const void* data, size_t size);
// Stops the run with a message on stderr; libFuzzer keeps the input that got here.
[[noreturn]] void fuzzFail(const char* what, const std::string& detail = std::string());

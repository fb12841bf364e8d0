// The "release" file of a Java runtime home, read as text: what the search for an installed
// runtime judges it by. The text comes from any directory on the machine, so anything may be
// in it.
#pragma once

#include <cstddef>

struct RuntimeRelease {
    // JAVA_VERSION's numbers: feature, interim, update, patch ("1.8.0_392" is 8, 0, 392, 0).
    int version[4];
    // As given, without quotes, cut to the room here; empty when the line is missing.
    char versionText[32];
    char implementor[64];
    char osArch[32];
};

// Reads the text (length bytes, no terminating null needed). 1 when it has a JAVA_VERSION
// whose value starts with a number; otherwise 0 with *why set to a static text ("empty release
// file", "no JAVA_VERSION in the release file", "malformed JAVA_VERSION ...").
int parseRuntimeRelease(const char* text, size_t length, RuntimeRelease* release, const char** why);

// Reads <home>/release (at most 64 KiB of it) and parses it; a missing or unreadable file is
// "no release file".
int readRuntimeRelease(const char* home, RuntimeRelease* release, const char** why);

// -1, 0 or 1 as a's version is older than, the same as or newer than b's.
int compareRuntimeVersions(const RuntimeRelease* a, const RuntimeRelease* b);

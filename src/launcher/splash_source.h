// Which image is the splash: the installation's lib/<Name>.png (its @2x or @1.5x form on a
// display scaled that much), then lib/<Name>.bmp, then the image that the main jar's
// SplashScreen-Image names, as java -jar shows it.
#pragma once

#include <cstddef>

struct SplashSource {
    char* path;  // the file, or the jar
    char* entry; // the jar's entry, or null for a file
    int png;
};

// The first candidate that exists, in *source (free with freeSplashSource). 0 when there is
// none, with *why a static text.
int chooseSplashSource(SplashSource* source, const char** why);
// The jar entry's bytes, at most maxSize, in *data (malloc'd). 0 with *why when unreadable.
int readSplashEntry(const SplashSource* source, size_t maxSize, char** data, size_t* size,
                    const char** why);
void freeSplashSource(SplashSource* source);

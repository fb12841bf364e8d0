// The Main-Class of a jar, read from its META-INF/MANIFEST.MF with zlib.
#pragma once

#include <string>

// 1 when the jar could be read: *mainClass is the manifest's Main-Class, empty when there is
// none (or no manifest). 0 with *why when the file is not a readable jar.
int readJarMainClass(const char* path, std::string* mainClass, std::string* why);

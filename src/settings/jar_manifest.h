// The main section of a jar's META-INF/MANIFEST.MF, read natively before any JVM exists.
#pragma once

#include "support/strings.h"

#include <cstddef>

// The *why of readJarManifest for a file that cannot be opened or read.
extern const char* const jarUnreadable;

// The main section's attributes in the order they first appear; a name given twice keeps its
// last value, as java.util.jar.Manifest keeps it.
struct JarManifest {
    int count;
    char** names;
    char** values;
};

// 1 when the file is a readable jar: *manifest holds the main section of its last
// META-INF/MANIFEST.MF (empty when it has none). 0 with *why, a static text, when the file
// cannot be opened (jarUnreadable) or is no sound jar: not a zip, a broken zip structure, a
// manifest that does not unpack or is named in other letter case. Start *manifest from {};
// free it with freeJarManifest either way.
int readJarManifest(const char* jarPath, JarManifest* manifest, const char** why);
// The same for a jar's bytes in memory.
int readJarManifestBytes(const void* bytes, size_t size, JarManifest* manifest, const char** why);
// The bytes of the jar's entry named exactly name, at most maxSize of them, in *data
// (malloc'd), their count in *size. 0 with *why, a static text, when the jar cannot be read,
// has no such entry, or the entry is larger or does not unpack.
int readJarEntry(const char* jarPath, const char* name, size_t maxSize, char** data, size_t* size,
                 const char** why);
// The main section of manifest text: header lines end with CR LF, LF or CR, a line starting
// with one space continues the one before, the first empty line ends the section. As java, a
// last line without its line end is not read. Lines without "name:" are skipped (java refuses
// them; JarHelper reports it). A NUL in a value reads as 0x01. Returns 1, or 0 when memory
// runs out, or -1 when the text ends in a continuation line without its line end, a manifest
// the java command calls corrupt (the headers before it are read).
int parseManifestMainSection(const char* text, size_t length, JarManifest* manifest);
// The value of the attribute, its name compared without regard to case; null when absent.
const char* jarManifestValue(const JarManifest* manifest, const char* name);
void freeJarManifest(JarManifest* manifest);

// The entries of a space-separated manifest list (Class-Path, Add-Opens, ...): each run of
// non-space characters, in order, added to *entries. Returns 0 only when memory runs out.
int splitManifestList(const char* value, StringList* entries);

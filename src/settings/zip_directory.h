// A zip file's central directory and one entry's bytes, read as the java command reads a jar:
// the last end record followed by exactly its comment or naming a sound directory, zip64 records
// where the end record says so, offsets counted from where the directory says the zip starts (a jar
// may have bytes in front of it).
#pragma once

#include <cstddef>
#include <cstdint>

// Where the zip's bytes come from: a file, or bytes in memory.
struct ZipSource {
    uint64_t size;
    // Exactly size bytes at the offset: 1, else 0.
    int (*readAt)(void* context, uint64_t offset, void* buffer, size_t size);
    void* context;
};

struct ZipEntry {
    uint16_t method;
    uint64_t packedSize;
    uint64_t size;
    // Of its local header, in the file.
    uint64_t localOffset;
};

// Finds the entry named exactly name, the last one when the directory names it twice (as
// java.util.zip does). 1 found; 0 none, with *otherCase 1 when an entry has the name in other
// letter case; -1 when the zip structure is broken, with *why a static text.
// The reason for a file that holds no zip at all (empty, or no end record).
extern const char* const zipNotZip;

int findZipEntry(const ZipSource* source, const char* name, ZipEntry* entry, int* otherCase,
                 const char** why);
// What readZipEntry found.
enum ZipEntryRead {
    zipEntryRead,
    zipEntryTooLarge,    // its declared size is above the caller's bound
    zipEntryDamaged,     // its local header or sizes do not fit the file
    zipEntryNotUnpacked, // a method other than stored or deflated, or data that does not unpack
                         // to its declared size
    zipEntryUnreadable,  // reading the file failed, or memory ran out
};
// The entry's bytes, stored or deflated, unpacked into *text (malloc'd, a NUL after them),
// their count in *length. As java, it does not check the CRC.
ZipEntryRead readZipEntry(const ZipSource* source, const ZipEntry* entry, size_t maxSize,
                          char** text, size_t* length);

// The cache directory's index: listed once a start, then kept in step with what the start
// removes and renames, so that each cleaning step reads it instead of listing again.
#pragma once

#include "jvm/app_cds_files.h"

#include <cstdint>

struct CdsIndexEntry {
    char* name; // null once the file is gone
    uint64_t size;
    int64_t modified;
    int isDir;
};

struct CdsIndex {
    int count;
    CdsIndexEntry* entries;
};

// Lists dir; an empty index when it cannot be listed.
void listCdsIndex(CdsIndex* index, const char* dir);
void freeCdsIndex(CdsIndex* index);

// The files of other keys of this place (a runtime or class path that is gone), the
// temporaries of processes that ended (a creation that failed or was killed), and an owner
// file whose process ended.
void removeStaleFiles(const CdsFiles* files, CdsIndex* index);
// The cache's size bound: whole keys, oldest first, never this one.
void keepWithinBound(const CdsFiles* files, CdsIndex* index);
// <key>.<size><kind>: the size the archive had when it was put in place. A VM that maps a cut
// dynamic archive can crash (JDK 17), so a file of another size is removed, as is one that
// does not start with the magic or fails its checksum. The archive found, a new dynamic
// string, or null.
char* findSizedArchive(const CdsFiles* files, CdsIndex* index, const char* kind, uint32_t magic);
// A background creation that has finished is renamed into place (and named in files): 1 then,
// or when the final AOT cache is there already.
int collectAotCache(CdsFiles* files, CdsIndex* index);

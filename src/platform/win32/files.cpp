// Directory listings on Windows (FindFirstFileA / FindNextFileA).
#include "platform/platform.h"

#include <string>
#include <windows.h>

// One open search and the entry it last read. FindFirstFileA opens the search and reads an entry
// in the same call, so that entry waits in data until the first platformNextDirEntry.
struct PlatformDirListing {
    HANDLE find;
    WIN32_FIND_DATAA data;
    bool first; // the entry FindFirstFileA returned has not been handed out yet
};

PlatformDirListing* platformOpenDirListing(const char* dir) {
    if (!dir)
        return nullptr;
    // "C:\lib" becomes "C:\lib\*", which matches every name, "." and ".." included.
    std::string pattern = std::string(dir) + "\\*";
    PlatformDirListing* listing = new PlatformDirListing();
    listing->find = FindFirstFileA(pattern.c_str(), &listing->data);
    if (listing->find == INVALID_HANDLE_VALUE) {
        delete listing;
        return nullptr;
    }
    listing->first = true;
    return listing;
}

const char* platformNextDirEntry(PlatformDirListing* listing) {
    if (!listing)
        return nullptr;
    if (listing->first)
        listing->first = false;
    else if (!FindNextFileA(listing->find, &listing->data))
        return nullptr;
    // The name lies inside the listing: the next call overwrites it and platformCloseDirListing
    // frees it.
    return listing->data.cFileName;
}

// Speaks of the entry handed out last. A link to a file gives 0, since both attributes are needed.
int platformDirEntryIsLink(PlatformDirListing* listing) {
    if (!listing)
        return 0;
    DWORD attributes = listing->data.dwFileAttributes;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void platformCloseDirListing(PlatformDirListing* listing) {
    if (!listing)
        return;
    FindClose(listing->find);
    delete listing;
}

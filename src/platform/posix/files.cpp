// Directory listings on Linux: opendir/readdir, names sorted in the order NTFS gives
// FindFirstFileA.
#include "platform/platform.h"
#include "platform/posix/list_order.h"

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

struct PlatformDirListing {
    std::string dir;
    std::vector<std::string> names;
    size_t next = 0;
};

PlatformDirListing* platformOpenDirListing(const char* dir) {
    if (!dir)
        return nullptr;
    DIR* d = opendir(*dir ? dir : ".");
    if (!d)
        return nullptr;
    PlatformDirListing* listing = new PlatformDirListing();
    listing->dir = dir;
    while (dirent* entry = readdir(d))
        listing->names.push_back(entry->d_name);
    closedir(d);
    std::sort(listing->names.begin(), listing->names.end(), listsBefore);
    return listing;
}

const char* platformNextDirEntry(PlatformDirListing* listing) {
    if (!listing || listing->next >= listing->names.size())
        return nullptr;
    return listing->names[listing->next++].c_str();
}

int platformDirEntryIsLink(PlatformDirListing* listing) {
    if (!listing || listing->next == 0)
        return 0;
    std::string path = listing->dir + "/" + listing->names[listing->next - 1];
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return 0;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void platformCloseDirListing(PlatformDirListing* listing) {
    delete listing;
}

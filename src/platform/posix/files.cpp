// Directory listings on Linux: opendir/readdir, names sorted so that listings come out in the
// same order on every run and in the order NTFS gives FindFirstFileA: names compared with
// their ASCII letters upper-cased (ext.jar before Tool.jar), ties in byte order.
#include "platform/platform.h"

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
unsigned char upperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

bool listsBefore(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
        unsigned char x = upperAscii((unsigned char)a[i]);
        unsigned char y = upperAscii((unsigned char)b[i]);
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}
} // namespace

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

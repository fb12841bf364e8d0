// The listings behave as the Linux ones do: "." and ".." come first among the names, the
// order is NTFS's (ASCII letters compared upper-cased, then shorter first, then byte order),
// a path is resolved component by component with links followed, and ".." after a link goes
// to the parent of the link's target.
#include "memory_dirs.h"

#include "platform/platform.h"
#include "platform/posix/list_order.h"

#include <algorithm>

namespace {
const MemoryTree* current = nullptr;

// The node a link chain ends at, or -1.
int followed(int node) {
    for (int hops = 0; node >= 0 && current->nodes[node].kind == MemoryNode::link; hops++)
        node = hops < 40 ? current->nodes[node].target : -1;
    return node;
}

// The directory the path names, or -1.
int resolveDirectory(const std::string& path) {
    int node = current->cwd;
    size_t at = 0;
    const std::string& root = current->rootPath;
    if (!path.empty() && path[0] == '/') {
        if (path.compare(0, root.size(), root) != 0 ||
            (path.size() > root.size() && path[root.size()] != '/'))
            return -1;
        node = 0;
        at = root.size();
    }
    while (at <= path.size()) {
        size_t end = std::min(path.find('/', at), path.size());
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (current->nodes[node].kind != MemoryNode::directory)
            return -1;
        if (part == "..") {
            node = current->nodes[node].parent;
            if (node < 0)
                return -1; // above the root: outside the tree
            continue;
        }
        auto found = current->nodes[node].children.find(part);
        if (found == current->nodes[node].children.end())
            return -1;
        node = followed(found->second);
        if (node < 0)
            return -1;
    }
    return current->nodes[node].kind == MemoryNode::directory ? node : -1;
}
} // namespace

struct PlatformDirListing {
    int dir;
    std::vector<std::string> names;
    size_t next = 0;
};

void memoryDirsUse(const MemoryTree* tree) {
    current = tree;
}

int memoryTreeAdd(MemoryTree* tree, int parent, MemoryNode::Kind kind, const std::string& name,
                  int target) {
    tree->nodes.push_back(MemoryNode{kind, parent, target, {}});
    int node = (int)tree->nodes.size() - 1;
    tree->nodes[parent].children[name] = node;
    return node;
}

PlatformDirListing* platformOpenDirListing(const char* dir) {
    if (!dir || !current)
        return nullptr;
    int node = resolveDirectory(*dir ? dir : ".");
    if (node < 0)
        return nullptr;
    PlatformDirListing* listing = new PlatformDirListing();
    listing->dir = node;
    listing->names = {".", ".."};
    for (const auto& child : current->nodes[node].children)
        listing->names.push_back(child.first);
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
    const auto& children = current->nodes[listing->dir].children;
    auto found = children.find(listing->names[listing->next - 1]);
    if (found == children.end() || current->nodes[found->second].kind != MemoryNode::link)
        return 0;
    int target = followed(found->second);
    return target >= 0 && current->nodes[target].kind == MemoryNode::directory;
}

void platformCloseDirListing(PlatformDirListing* listing) {
    delete listing;
}

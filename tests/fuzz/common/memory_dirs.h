// Directory listings from a tree in memory, in place of the platform's: a target that links
// this file and calls memoryDirsUse gets its platformOpenDirListing and the rest from here
// (the platform's own file is then not linked in), so the trees it lists thousands of times a
// second never touch the disk.
#pragma once

#include <map>
#include <string>
#include <vector>

struct MemoryNode {
    enum Kind { directory, file, link } kind;
    int parent;                          // -1 for the root
    int target;                          // a link's node; -1 when it leads nowhere
    std::map<std::string, int> children; // a directory's entries
};

// nodes[0] is the directory at rootPath (absolute, without a trailing '/'); a relative path is
// resolved from the node cwd. Paths outside rootPath do not exist.
struct MemoryTree {
    std::vector<MemoryNode> nodes;
    std::string rootPath;
    int cwd = 0;
};

// The tree that the listings read from now on; it must live while they are used.
void memoryDirsUse(const MemoryTree* tree);
// Adds an entry to a directory of the tree and returns its node.
int memoryTreeAdd(MemoryTree* tree, int parent, MemoryNode::Kind kind, const std::string& name,
                  int target = -1);

// Class-path and library-path discovery over an installation tree made from the input,
// against a model that walks the same tree in memory: each candidate directory brings first
// its subdirectories with the row's suffix (depth first, listed in NTFS order, a link inside a
// linked directory and anything 16 levels down left out), then itself, then its entries with
// the row's entry suffix.
//
// The input: a flags byte (bit 0: -makeRelativePaths, bit 1: -makeAbsolutePaths), then
// three bytes an entry: the parent directory, the kind (a directory, a file, a link to a
// directory, a dangling link) with the link's target, and the name.
#include "settings/class_path.h"

#include "settings/prog_args.h"
#include "support/strings.h"

#include "../common/fuzz_support.h"
#include "../common/memory_dirs.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {
const char* const names[] = {
    "lib",    "config", "data",  "Fuzz",  "libs_amd64", "a_jar", "B_jar",     "c_clp",
    "d_libs", "x.jar",  "Y.jar", "e_JAR", "f.JAR",      ".jar",  "z_clp.jar", "g_libs_jar",
};
const size_t nameCount = sizeof names / sizeof *names;
const size_t maxEntries = 64;

enum Kind { directory, file, dirLink, danglingLink };

struct Node {
    Kind kind;
    std::string path; // on disk
    int target;       // a dirLink's directory
    std::map<std::string, int> children;
    int parent = -1;
    std::string name;
};

struct Tree {
    std::vector<Node> nodes;
    std::vector<int> dirs; // the real directories, where entries can go
    int root, cwd;
};

int addNode(Tree& tree, int parent, Kind kind, const std::string& name, int target) {
    Node node{kind, tree.nodes[parent].path + "/" + name, target, {}, parent, name};
    tree.nodes.push_back(node);
    int index = (int)tree.nodes.size() - 1;
    tree.nodes[parent].children[name] = index;
    if (kind == directory)
        tree.dirs.push_back(index);
    return index;
}

// The directory a node leads to, or -1.
int asDirectory(const Tree& tree, int node) {
    if (node < 0)
        return -1;
    if (tree.nodes[node].kind == dirLink)
        return tree.nodes[node].target;
    return tree.nodes[node].kind == directory ? node : -1;
}

int lookUp(const Tree& tree, int dir, const char* name) {
    dir = asDirectory(tree, dir);
    if (dir < 0)
        return -1;
    auto found = tree.nodes[dir].children.find(name);
    return found == tree.nodes[dir].children.end() ? -1 : found->second;
}

// NTFS order: ASCII letters compared upper-cased, then shorter first, then byte order.
std::vector<std::string> listed(const Tree& tree, int dir) {
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const auto& child : tree.nodes[dir].children) {
        std::string key = child.first;
        for (char& c : key)
            if (c >= 'a' && c <= 'z')
                c = (char)toupper((unsigned char)c);
        keyed.push_back({key, child.first});
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> out;
    for (const auto& entry : keyed)
        out.push_back(entry.second);
    return out;
}

bool endsWith(const std::string& name, const std::string& suffix) {
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void modelScan(const Tree& tree, std::vector<std::string>& list, int node, const std::string& shown,
               const char* subSuffix, const char* entrySuffix, int depth, bool viaLink) {
    int dir = asDirectory(tree, node);
    if (dir < 0)
        return;
    if (subSuffix) {
        for (const std::string& name : listed(tree, dir)) {
            if (!endsWith(name, subSuffix))
                continue;
            int child = tree.nodes[dir].children.at(name);
            bool link = tree.nodes[child].kind == dirLink;
            if ((link && viaLink) || depth >= 16)
                continue;
            modelScan(tree, list, child, shown + "/" + name, subSuffix, entrySuffix, depth + 1,
                      viaLink || link);
        }
    }
    list.push_back(shown);
    if (entrySuffix)
        for (const std::string& name : listed(tree, dir))
            if (endsWith(name, entrySuffix))
                list.push_back(shown + "/" + name);
}

struct Row {
    bool inCwd; // "Fuzz" in the current directory, else below "..\"
    std::vector<const char*> parts;
    const char* subSuffix;
    const char* entrySuffix;
};

std::string modelPath(const Tree& tree, const std::vector<Row>& rows, bool absolute,
                      const std::string& baseDir) {
    std::vector<std::string> list;
    for (const Row& row : rows) {
        int node = row.inCwd ? tree.cwd : tree.root;
        std::string relative = row.inCwd ? "" : "..";
        for (const char* part : row.parts) {
            node = lookUp(tree, node, part);
            relative += (relative.empty() ? "" : "/") + std::string(part);
        }
        std::string shown = absolute && !row.inCwd ? baseDir + relative : relative;
        modelScan(tree, list, node, shown, row.subSuffix, row.entrySuffix, 0, false);
    }
    std::string joined;
    for (const std::string& entry : list)
        joined += (joined.empty() ? "" : ":") + entry;
    return joined;
}

const std::vector<Row> classRows = {
    {true, {"Fuzz"}, "_clp", nullptr},         {true, {"Fuzz"}, "_jar", ".jar"},
    {false, {"lib", "Fuzz"}, "_clp", nullptr}, {false, {"lib", "Fuzz"}, "_jar", ".jar"},
    {false, {"config"}, nullptr, nullptr},     {false, {"data"}, nullptr, nullptr},
    {false, {"lib"}, "_clp", nullptr},         {false, {"lib"}, "_jar", ".jar"},
};
const std::vector<Row> libraryRows = {
    {true, {"Fuzz", "libs_amd64"}, "_libs", nullptr},
    {true, {"Fuzz"}, "_libs", nullptr},
    {false, {"lib", "Fuzz", "libs_amd64"}, "_libs", nullptr},
    {false, {"lib", "Fuzz"}, "_libs", nullptr},
    {false, {"lib", "libs_amd64"}, "_libs", nullptr},
    {false, {"lib"}, "_libs", nullptr},
};

// The tree as the listings see it: the same nodes, and bin/, where the core's own program
// lies.
void useTree(const Tree& tree, const std::string& root, MemoryTree* memory) {
    memory->rootPath = root;
    memory->nodes.clear();
    memory->nodes.push_back(MemoryNode{MemoryNode::directory, -1, -1, {}});
    // Nodes are made in order, a parent before its children: indexes stay the same.
    for (size_t i = 1; i < tree.nodes.size(); i++) {
        const Node& node = tree.nodes[i];
        MemoryNode::Kind kind = node.kind == directory ? MemoryNode::directory
                                : node.kind == file    ? MemoryNode::file
                                                       : MemoryNode::link;
        memoryTreeAdd(memory, node.parent, kind, node.name,
                      node.kind == dirLink ? node.target : -1);
    }
    memoryTreeAdd(memory, 0, MemoryNode::directory, "bin");
    memory->cwd = tree.cwd;
    memoryDirsUse(memory);
}

MemoryTree memoryTree;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzEnvForget("MAKERELATIVEPATHS");
    fuzzEnvForget("MAKEABSOLUTEPATHS");
    fuzzScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = fuzzScratchDir();
    Tree tree;
    tree.nodes.push_back(Node{directory, root, -1, {}, -1, ""});
    tree.root = 0;
    tree.dirs.push_back(0);
    tree.cwd = addNode(tree, 0, directory, "cwd", -1);

    int flags = size > 0 ? data[0] : 0;
    for (size_t at = 1; at + 3 <= size && tree.nodes.size() < maxEntries; at += 3) {
        int parent = tree.dirs[data[at] % tree.dirs.size()];
        Kind kind = (Kind)(data[at + 1] & 3);
        const char* name = names[data[at + 2] % nameCount];
        if (tree.nodes[parent].children.count(name))
            continue;
        int target = kind == dirLink ? tree.dirs[(data[at + 1] >> 2) % tree.dirs.size()] : -1;
        addNode(tree, parent, kind, name, target);
    }
    useTree(tree, root, &memoryTree);

    strListFree(&progArgs.count, &progArgs.items);
    strListAdd(&progArgs.count, &progArgs.items, "prog", (const char*)nullptr);
    if (flags & 1)
        strListAdd(&progArgs.count, &progArgs.items, "-makeRelativePaths", (const char*)nullptr);
    if (flags & 2)
        strListAdd(&progArgs.count, &progArgs.items, "-makeAbsolutePaths", (const char*)nullptr);
    bool absolute = (flags & 2) || !(flags & 1);

    std::string classPath = getClassPath();
    std::string libraryPath = getLibraryPath();

    std::string baseDir = root + "/bin/";
    std::string expected = modelPath(tree, classRows, absolute, baseDir);
    if (classPath != expected)
        fuzzFail("class path differs from the model", classPath + "\n  expected " + expected);
    expected = modelPath(tree, libraryRows, absolute, baseDir);
    if (libraryPath != expected)
        fuzzFail("library path differs from the model", libraryPath + "\n  expected " + expected);

    strListFree(&progArgs.count, &progArgs.items);
    return 0;
}

#include "kit/version_info_reader.h"

#include "kit/kit_files.h"
#include "kit/pe_resources.h"
#include "platform/platform.h"

#include <cstdlib>

namespace {
struct Block {
    size_t end; // one past the block
    uint16_t valueLength;
    uint16_t type;
    std::string key;
    size_t value;    // offset of the value
    size_t children; // offset of the first child
};

uint16_t read16(const std::vector<uint8_t>& d, size_t at) {
    return (uint16_t)(d[at] | d[at + 1] << 8);
}

std::string textAt(const std::vector<uint8_t>& d, size_t at, size_t end, size_t* after) {
    std::vector<uint16_t> chars;
    while (at + 1 < end && read16(d, at) != 0) {
        chars.push_back(read16(d, at));
        at += 2;
    }
    *after = at + 2;
    char* text = platformUtf16ToText(chars.data(), chars.size());
    std::string out = text ? text : "";
    free(text);
    return out;
}

size_t align4(size_t at) {
    return (at + 3) & ~(size_t)3;
}

int readBlock(const std::vector<uint8_t>& d, size_t at, size_t limit, Block* b) {
    if (at + 6 > limit)
        return 0;
    size_t length = read16(d, at);
    if (length < 6 || at + length > limit)
        return 0;
    b->end = at + length;
    b->valueLength = read16(d, at + 2);
    b->type = read16(d, at + 4);
    size_t after = 0;
    b->key = textAt(d, at + 6, b->end, &after);
    b->value = align4(after);
    size_t valueBytes = b->type == 1 ? (size_t)b->valueLength * 2 : b->valueLength;
    b->children = align4(b->value + valueBytes);
    return b->value <= b->end;
}

void readChildren(const std::vector<uint8_t>& d, const Block& parent, int depth,
                  std::map<std::string, std::string>* out) {
    size_t at = parent.children;
    Block child;
    while (at < parent.end && readBlock(d, at, parent.end, &child)) {
        // VS_VERSION_INFO > StringFileInfo > table > strings.
        if (depth == 0 && child.key == "StringFileInfo")
            readChildren(d, child, 1, out);
        else if (depth == 1)
            readChildren(d, child, 2, out);
        else if (depth == 2 && child.type == 1 && child.valueLength > 0) {
            size_t after = 0;
            (*out)[child.key] = textAt(d, child.value, child.end, &after);
        }
        at = align4(child.end);
    }
}
} // namespace

int readVersionStrings(const std::vector<uint8_t>& data, std::map<std::string, std::string>* out) {
    Block root;
    if (!readBlock(data, 0, data.size(), &root) || root.key != "VS_VERSION_INFO")
        return 0;
    readChildren(data, root, 0, out);
    return 1;
}

std::map<std::string, std::string> exeVersionStrings(const std::string& exePath) {
    std::map<std::string, std::string> strings;
    std::vector<uint8_t> bytes;
    PeImage image;
    std::string why;
    std::vector<Resource> resources;
    if (!readFileBytes(exePath, &bytes) || !parsePeImage(bytes, &image, &why) ||
        !readResources(image, &resources, &why))
        return strings;
    for (const Resource& r : resources)
        if (r.type.name.empty() && r.type.id == resourceTypeVersion)
            readVersionStrings(r.data, &strings);
    return strings;
}

// PE/COFF resource sections: reading the directory tree and laying out a new one.
#include "kit/pe_resources.h"

#include <algorithm>
#include <cstring>

namespace {
const uint16_t magicPe32 = 0x10B;
const uint16_t magicPe32Plus = 0x20B;
const uint32_t sectionHeaderSize = 40;
const uint32_t directoryResource = 2;
const uint32_t directorySecurity = 4;
const uint32_t subdirectoryFlag = 0x80000000u;
// IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ
const uint32_t resourceSectionFlags = 0x40000040u;
const uint32_t initializedDataFlag = 0x00000040u;
const int maxTreeEntries = 65536;

uint16_t get16(const std::vector<uint8_t>& b, size_t at) {
    return (uint16_t)(b[at] | (b[at + 1] << 8));
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) |
           ((uint32_t)b[at + 3] << 24);
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (8 * i));
}
bool fits(const std::vector<uint8_t>& b, uint64_t at, uint64_t size) {
    return at <= b.size() && size <= b.size() - at;
}
uint32_t alignUp(uint32_t value, uint32_t alignment) {
    return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

struct Section {
    size_t header; // file offset of its header
    uint32_t virtualSize, virtualAddress, rawSize, rawPointer;
};

Section sectionAt(const PeImage& image, int i) {
    Section s;
    s.header = image.sectionTable + (size_t)i * sectionHeaderSize;
    s.virtualSize = get32(image.bytes, s.header + 8);
    s.virtualAddress = get32(image.bytes, s.header + 12);
    s.rawSize = get32(image.bytes, s.header + 16);
    s.rawPointer = get32(image.bytes, s.header + 20);
    return s;
}

uint32_t directoryField(const PeImage& image, uint32_t index, int field) {
    if (index >= image.dataDirectoryCount)
        return 0;
    return get32(image.bytes, image.dataDirectories + index * 8 + field * 4);
}

// The file offset of an RVA whose size bytes lie in one section's raw data; 0 when none.
size_t fileOffsetOf(const PeImage& image, uint32_t rva, uint32_t size) {
    for (int i = 0; i < image.sectionCount; i++) {
        Section s = sectionAt(image, i);
        uint32_t span = std::min(std::max(s.virtualSize, s.rawSize), s.rawSize);
        if (rva >= s.virtualAddress && (uint64_t)rva + size <= (uint64_t)s.virtualAddress + span) {
            uint64_t at = (uint64_t)s.rawPointer + (rva - s.virtualAddress);
            return fits(image.bytes, at, size) ? (size_t)at : 0;
        }
    }
    return 0;
}

struct TreeReader {
    const PeImage& image;
    size_t base;   // file offset of the resource section's start
    uint32_t size; // bytes of the resource directory
    std::vector<Resource>* out;
    std::string* why;
    int entries;
};

bool readKey(TreeReader& r, uint32_t raw, ResourceId* key) {
    key->name.clear();
    key->id = 0;
    if (!(raw & subdirectoryFlag)) {
        key->id = (uint16_t)raw;
        return true;
    }
    uint32_t at = raw & ~subdirectoryFlag;
    if ((uint64_t)at + 2 > r.size)
        return false;
    uint16_t length = get16(r.image.bytes, r.base + at);
    if ((uint64_t)at + 2 + 2ull * length > r.size || length == 0)
        return false;
    for (uint16_t i = 0; i < length; i++)
        key->name.push_back(get16(r.image.bytes, r.base + at + 2 + 2 * i));
    return true;
}

bool readDirectory(TreeReader& r, uint32_t offset, int level, Resource* path) {
    const std::vector<uint8_t>& b = r.image.bytes;
    if ((uint64_t)offset + 16 > r.size) {
        *r.why = "a resource directory lies outside the resource section";
        return false;
    }
    uint32_t count = (uint32_t)get16(b, r.base + offset + 12) + get16(b, r.base + offset + 14);
    if ((uint64_t)offset + 16 + 8ull * count > r.size) {
        *r.why = "a resource directory lies outside the resource section";
        return false;
    }
    for (uint32_t i = 0; i < count; i++) {
        if (++r.entries > maxTreeEntries) {
            *r.why = "the resource tree is too large";
            return false;
        }
        size_t entry = r.base + offset + 16 + 8 * i;
        uint32_t name = get32(b, entry);
        uint32_t target = get32(b, entry + 4);
        ResourceId key;
        if (!readKey(r, name, &key)) {
            *r.why = "a resource name lies outside the resource section";
            return false;
        }
        if (level == 0)
            path->type = key;
        else if (level == 1)
            path->name = key;
        else
            path->language = key.id;
        bool isDirectory = (target & subdirectoryFlag) != 0;
        if (isDirectory != (level < 2)) {
            *r.why = "the resource tree does not have three levels";
            return false;
        }
        if (isDirectory) {
            // Deeper than the entry itself, so that a loop cannot recur forever.
            uint32_t child = target & ~subdirectoryFlag;
            if (child <= offset) {
                *r.why = "the resource tree points backwards";
                return false;
            }
            if (!readDirectory(r, child, level + 1, path))
                return false;
            continue;
        }
        if ((uint64_t)target + 16 > r.size) {
            *r.why = "a resource entry lies outside the resource section";
            return false;
        }
        uint32_t dataRva = get32(b, r.base + target);
        uint32_t dataSize = get32(b, r.base + target + 4);
        path->codePage = get32(b, r.base + target + 8);
        size_t at = fileOffsetOf(r.image, dataRva, dataSize);
        if (!at && dataSize) {
            *r.why = "a resource's data lies outside the image";
            return false;
        }
        path->data.assign(b.begin() + at, b.begin() + at + dataSize);
        r.out->push_back(*path);
    }
    return true;
}

int compareIds(const ResourceId& a, const ResourceId& b) {
    // Named entries come first, in the order of their upper-cased names; then numbers.
    bool namedA = !a.name.empty();
    bool namedB = !b.name.empty();
    if (namedA != namedB)
        return namedA ? -1 : 1;
    if (!namedA)
        return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
    size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; i++) {
        uint16_t x = a.name[i] >= 'a' && a.name[i] <= 'z' ? a.name[i] - 32 : a.name[i];
        uint16_t y = b.name[i] >= 'a' && b.name[i] <= 'z' ? b.name[i] - 32 : b.name[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.name.size() < b.name.size() ? -1 : a.name.size() > b.name.size() ? 1 : 0;
}

bool resourceBefore(const Resource* a, const Resource* b) {
    int c = compareIds(a->type, b->type);
    if (c)
        return c < 0;
    c = compareIds(a->name, b->name);
    if (c)
        return c < 0;
    return a->language < b->language;
}

bool sameId(const ResourceId& a, const ResourceId& b) {
    return compareIds(a, b) == 0;
}

struct NameNode {
    std::vector<const Resource*> languages;
};
struct TypeNode {
    std::vector<NameNode> names;
};

// The section's bytes: directories (root, types, names), name strings, data entries, data.
std::vector<uint8_t> layOutTree(const std::vector<Resource>& resources, uint32_t rva) {
    std::vector<const Resource*> sorted;
    for (const Resource& r : resources)
        sorted.push_back(&r);
    std::stable_sort(sorted.begin(), sorted.end(), resourceBefore);
    std::vector<TypeNode> types;
    for (size_t i = 0; i < sorted.size(); i++) {
        const Resource* r = sorted[i];
        const Resource* previous = i ? sorted[i - 1] : nullptr;
        if (!previous || !sameId(previous->type, r->type))
            types.push_back(TypeNode());
        TypeNode& type = types.back();
        if (!previous || type.names.empty() || !sameId(previous->name, r->name))
            type.names.push_back(NameNode());
        type.names.back().languages.push_back(r);
    }
    uint32_t directories = 16 + 8 * (uint32_t)types.size();
    for (const TypeNode& t : types) {
        directories += 16 + 8 * (uint32_t)t.names.size();
        for (const NameNode& n : t.names)
            directories += 16 + 8 * (uint32_t)n.languages.size();
    }
    uint32_t strings = 0;
    for (const Resource* r : sorted)
        for (const ResourceId* id : {&r->type, &r->name})
            if (!id->name.empty())
                strings += 2 + 2 * (uint32_t)id->name.size();
    uint32_t entriesStart = alignUp(directories + strings, 4);
    uint32_t dataStart = alignUp(entriesStart + 16 * (uint32_t)sorted.size(), 8);
    uint32_t total = dataStart;
    for (const Resource* r : sorted)
        total = alignUp(total + (uint32_t)r->data.size(), 8);
    std::vector<uint8_t> out(total, 0);

    uint32_t nextDirectory = 0;
    uint32_t nextString = directories;
    uint32_t nextEntry = entriesStart;
    uint32_t nextData = dataStart;
    auto writeHeader = [&](uint32_t at, const std::vector<const ResourceId*>& keys) {
        uint16_t named = 0;
        for (const ResourceId* k : keys)
            named += !k->name.empty();
        put16(out, at + 12, named);
        put16(out, at + 14, (uint16_t)(keys.size() - named));
    };
    auto keyField = [&](const ResourceId& key) -> uint32_t {
        if (key.name.empty())
            return key.id;
        uint32_t at = nextString;
        put16(out, at, (uint16_t)key.name.size());
        for (size_t i = 0; i < key.name.size(); i++)
            put16(out, at + 2 + 2 * i, key.name[i]);
        nextString += 2 + 2 * (uint32_t)key.name.size();
        return at | subdirectoryFlag;
    };
    // Breadth first: the root, then every type's directory, then every name's.
    uint32_t root = nextDirectory;
    nextDirectory += 16 + 8 * (uint32_t)types.size();
    std::vector<const ResourceId*> typeKeys;
    for (const TypeNode& t : types)
        typeKeys.push_back(&t.names[0].languages[0]->type);
    writeHeader(root, typeKeys);
    std::vector<uint32_t> typeDirs;
    for (size_t ti = 0; ti < types.size(); ti++) {
        typeDirs.push_back(nextDirectory);
        put32(out, root + 16 + 8 * ti, keyField(*typeKeys[ti]));
        put32(out, root + 16 + 8 * ti + 4, nextDirectory | subdirectoryFlag);
        nextDirectory += 16 + 8 * (uint32_t)types[ti].names.size();
    }
    for (size_t ti = 0; ti < types.size(); ti++) {
        const TypeNode& t = types[ti];
        std::vector<const ResourceId*> nameKeys;
        for (const NameNode& n : t.names)
            nameKeys.push_back(&n.languages[0]->name);
        writeHeader(typeDirs[ti], nameKeys);
        for (size_t ni = 0; ni < t.names.size(); ni++) {
            const NameNode& n = t.names[ni];
            uint32_t dir = nextDirectory;
            nextDirectory += 16 + 8 * (uint32_t)n.languages.size();
            put32(out, typeDirs[ti] + 16 + 8 * ni, keyField(*nameKeys[ni]));
            put32(out, typeDirs[ti] + 16 + 8 * ni + 4, dir | subdirectoryFlag);
            put16(out, dir + 14, (uint16_t)n.languages.size());
            for (size_t li = 0; li < n.languages.size(); li++) {
                const Resource* r = n.languages[li];
                put32(out, dir + 16 + 8 * li, r->language);
                put32(out, dir + 16 + 8 * li + 4, nextEntry);
                put32(out, nextEntry, rva + nextData);
                put32(out, nextEntry + 4, (uint32_t)r->data.size());
                put32(out, nextEntry + 8, r->codePage);
                if (!r->data.empty())
                    memcpy(&out[nextData], r->data.data(), r->data.size());
                nextEntry += 16;
                nextData = alignUp(nextData + (uint32_t)r->data.size(), 8);
            }
        }
    }
    return out;
}
} // namespace

int parsePeImage(std::vector<uint8_t> bytes, PeImage* image, std::string* why) {
    image->bytes.swap(bytes);
    const std::vector<uint8_t>& b = image->bytes;
    if (!fits(b, 0, 64) || b[0] != 'M' || b[1] != 'Z') {
        *why = "it is not a Windows executable (no MZ header)";
        return 0;
    }
    uint32_t pe = get32(b, 0x3C);
    if (!fits(b, pe, 24) || memcmp(&b[pe], "PE\0\0", 4) != 0) {
        *why = "it is not a Windows executable (no PE header)";
        return 0;
    }
    image->sectionCount = get16(b, pe + 6);
    uint16_t optionalSize = get16(b, pe + 20);
    image->optionalHeader = pe + 24;
    image->sectionTable = image->optionalHeader + optionalSize;
    if (!fits(b, image->optionalHeader, optionalSize) || optionalSize < 2 ||
        !fits(b, image->sectionTable, (uint64_t)image->sectionCount * sectionHeaderSize)) {
        *why = "its headers are cut short";
        return 0;
    }
    uint16_t magic = get16(b, image->optionalHeader);
    uint32_t countField = magic == magicPe32Plus ? 108 : 92;
    if ((magic != magicPe32 && magic != magicPe32Plus) || optionalSize < countField + 4) {
        *why = "its optional header is neither PE32 nor PE32+";
        return 0;
    }
    image->dataDirectories = image->optionalHeader + countField + 4;
    image->dataDirectoryCount = get32(b, image->optionalHeader + countField);
    if ((uint64_t)countField + 4 + 8ull * image->dataDirectoryCount > optionalSize ||
        image->dataDirectoryCount <= directoryResource) {
        *why = "its data directories are cut short";
        return 0;
    }
    for (int i = 0; i < image->sectionCount; i++) {
        Section s = sectionAt(*image, i);
        if (s.rawSize && !fits(b, s.rawPointer, s.rawSize)) {
            *why = "a section lies beyond the end of the file";
            return 0;
        }
    }
    return 1;
}

int readResources(const PeImage& image, std::vector<Resource>* resources, std::string* why) {
    resources->clear();
    uint32_t rva = directoryField(image, directoryResource, 0);
    uint32_t size = directoryField(image, directoryResource, 1);
    if (!rva || !size)
        return 1;
    size_t base = fileOffsetOf(image, rva, size);
    if (!base) {
        *why = "its resource directory lies outside every section";
        return 0;
    }
    TreeReader reader{image, base, size, resources, why, 0};
    Resource path;
    path.language = 0;
    path.codePage = 0;
    return readDirectory(reader, 0, 0, &path) ? 1 : 0;
}

uint32_t peChecksum(const std::vector<uint8_t>& bytes, uint32_t checksumOffset) {
    uint64_t sum = 0;
    size_t size = bytes.size();
    for (size_t at = 0; at < size; at += 2) {
        if (at == checksumOffset || at == checksumOffset + 2)
            continue;
        uint32_t word = bytes[at] | (at + 1 < size ? bytes[at + 1] << 8 : 0);
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return (uint32_t)(sum + size);
}

int writeResources(PeImage* image, const std::vector<Resource>& resources, std::string* why) {
    std::vector<uint8_t>& b = image->bytes;
    uint32_t optional = image->optionalHeader;
    uint32_t sectionAlignment = get32(b, optional + 32);
    uint32_t fileAlignment = get32(b, optional + 36);
    uint32_t headersSize = get32(b, optional + 60);
    if (!sectionAlignment || !fileAlignment) {
        *why = "its section alignment is zero";
        return 0;
    }
    // A signature covers the old bytes only; it sits at the end of the file, outside the image.
    uint32_t certificate = directoryField(*image, directorySecurity, 0);
    if (image->dataDirectoryCount > directorySecurity && certificate) {
        if (certificate < b.size())
            b.resize(certificate);
        put32(b, image->dataDirectories + directorySecurity * 8, 0);
        put32(b, image->dataDirectories + directorySecurity * 8 + 4, 0);
    }

    uint32_t oldRva = directoryField(*image, directoryResource, 0);
    int current = -1;
    int lastByAddress = -1;
    uint32_t imageEnd = 0;
    for (int i = 0; i < image->sectionCount; i++) {
        Section s = sectionAt(*image, i);
        if (oldRva && oldRva >= s.virtualAddress &&
            oldRva < s.virtualAddress + std::max(s.virtualSize, s.rawSize))
            current = i;
        uint32_t end = s.virtualAddress + std::max(s.virtualSize, s.rawSize);
        if (end >= imageEnd) {
            imageEnd = end;
            lastByAddress = i;
        }
    }
    Section target;
    bool inPlace = false;
    if (current >= 0 && current == lastByAddress) {
        Section s = sectionAt(*image, current);
        // Only when nothing (symbols, debug data, an overlay) follows it in the file.
        inPlace = s.rawPointer && (uint64_t)s.rawPointer + s.rawSize >= b.size() &&
                  s.virtualAddress == oldRva;
        target = s;
    }
    if (!inPlace) {
        size_t header = image->sectionTable + (size_t)image->sectionCount * sectionHeaderSize;
        uint32_t firstRaw = headersSize;
        for (int i = 0; i < image->sectionCount; i++) {
            Section s = sectionAt(*image, i);
            if (s.rawSize && s.rawPointer < firstRaw)
                firstRaw = s.rawPointer;
        }
        if (header + sectionHeaderSize > firstRaw) {
            *why = "its headers have no room for another section";
            return 0;
        }
        if (current >= 0) {
            // The old section stays as dead bytes; its name says so.
            memcpy(&b[sectionAt(*image, current).header], ".oldrsrc", 8);
        }
        memset(&b[header], 0, sectionHeaderSize);
        memcpy(&b[header], ".rsrc\0\0\0", 8);
        put32(b, header + 36, resourceSectionFlags);
        image->sectionCount++;
        put16(b, optional - 20 + 2, image->sectionCount);
        target.header = header;
        target.virtualAddress = alignUp(imageEnd, sectionAlignment);
        target.rawPointer = alignUp((uint32_t)b.size(), fileAlignment);
    }
    std::vector<uint8_t> section = layOutTree(resources, target.virtualAddress);
    uint32_t rawSize = alignUp((uint32_t)section.size(), fileAlignment);
    b.resize(target.rawPointer, 0);
    b.insert(b.end(), section.begin(), section.end());
    b.resize((size_t)target.rawPointer + rawSize, 0);
    put32(b, target.header + 8, (uint32_t)section.size());
    put32(b, target.header + 12, target.virtualAddress);
    put32(b, target.header + 16, rawSize);
    put32(b, target.header + 20, target.rawPointer);

    put32(b, image->dataDirectories + directoryResource * 8, target.virtualAddress);
    put32(b, image->dataDirectories + directoryResource * 8 + 4, (uint32_t)section.size());
    uint32_t sizeOfImage = 0;
    uint32_t initializedData = 0;
    for (int i = 0; i < image->sectionCount; i++) {
        Section s = sectionAt(*image, i);
        sizeOfImage = std::max(sizeOfImage, s.virtualAddress + std::max(s.virtualSize, s.rawSize));
        if (get32(b, s.header + 36) & initializedDataFlag)
            initializedData += s.rawSize;
    }
    put32(b, optional + 56, alignUp(sizeOfImage, sectionAlignment));
    put32(b, optional + 8, initializedData);
    put32(b, optional + 64, 0);
    put32(b, optional + 64, peChecksum(b, optional + 64));
    return 1;
}

// PE/COFF resource sections: reading the directory tree and laying out a new one.
#include "kit/pe_resources.h"

#include "kit/kit_bytes.h"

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

// The loader's limit on sections, and the file alignments the format allows.
const int maxSections = 96;
const uint32_t minFileAlignment = 0x200;
const uint32_t maxFileAlignment = 0x10000;

uint64_t alignUp(uint64_t value, uint32_t alignment) {
    return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

bool isPowerOfTwo(uint32_t value) {
    return value && !(value & (value - 1));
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
    // Bytes of data and names still to be copied: entries that share data cannot together
    // take more than the file holds.
    uint64_t budget;
};

bool spend(TreeReader& r, uint64_t bytes) {
    if (bytes > r.budget) {
        *r.why = "its resources share data: their copies together would be larger than the file";
        return false;
    }
    r.budget -= bytes;
    return true;
}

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
    if (!spend(r, 2ull * length))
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
            if (r.why->empty())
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
        if (!spend(r, dataSize))
            return false;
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
// 0 when a directory would hold more entries than its 16-bit counts can say, or the section
// would not fit in the image's 32-bit addresses.
int layOutTree(const std::vector<Resource>& resources, uint32_t rva, std::vector<uint8_t>* out,
               std::string* why) {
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
    bool countsFit = types.size() <= 0xFFFF;
    uint64_t directories = 16 + 8ull * types.size();
    for (const TypeNode& t : types) {
        countsFit = countsFit && t.names.size() <= 0xFFFF;
        directories += 16 + 8ull * t.names.size();
        for (const NameNode& n : t.names) {
            countsFit = countsFit && n.languages.size() <= 0xFFFF;
            directories += 16 + 8ull * n.languages.size();
        }
    }
    if (!countsFit) {
        *why = "a resource directory would hold more than 65,535 entries";
        return 0;
    }
    uint64_t strings = 0;
    for (const Resource* r : sorted)
        for (const ResourceId* id : {&r->type, &r->name})
            if (!id->name.empty())
                strings += 2 + 2ull * id->name.size();
    uint64_t entriesStart = alignUp(directories + strings, 4);
    uint64_t dataStart = alignUp(entriesStart + 16ull * sorted.size(), 8);
    uint64_t total = dataStart;
    for (const Resource* r : sorted)
        total = alignUp(total + r->data.size(), 8);
    if ((uint64_t)rva + total > 0xFFFFFFFFu) {
        *why = "its resources would not fit in the image's address space";
        return 0;
    }
    out->assign(total, 0);
    ByteWriter w{*out, false};

    uint64_t nextDirectory = 0;
    uint64_t nextString = directories;
    uint64_t nextEntry = entriesStart;
    uint64_t nextData = dataStart;
    auto writeHeader = [&](uint64_t at, const std::vector<const ResourceId*>& keys) {
        uint16_t named = 0;
        for (const ResourceId* k : keys)
            named += !k->name.empty();
        put16(w, at + 12, named);
        put16(w, at + 14, (uint16_t)(keys.size() - named));
    };
    auto keyField = [&](const ResourceId& key) -> uint32_t {
        if (key.name.empty())
            return key.id;
        uint64_t at = nextString;
        put16(w, at, (uint16_t)key.name.size());
        for (size_t i = 0; i < key.name.size(); i++)
            put16(w, at + 2 + 2 * i, key.name[i]);
        nextString += 2 + 2ull * key.name.size();
        return (uint32_t)at | subdirectoryFlag;
    };
    // Breadth first: the root, then every type's directory, then every name's.
    uint64_t root = nextDirectory;
    nextDirectory += 16 + 8ull * types.size();
    std::vector<const ResourceId*> typeKeys;
    for (const TypeNode& t : types)
        typeKeys.push_back(&t.names[0].languages[0]->type);
    writeHeader(root, typeKeys);
    std::vector<uint64_t> typeDirs;
    for (size_t ti = 0; ti < types.size(); ti++) {
        typeDirs.push_back(nextDirectory);
        put32(w, root + 16 + 8 * ti, keyField(*typeKeys[ti]));
        put32(w, root + 16 + 8 * ti + 4, (uint32_t)nextDirectory | subdirectoryFlag);
        nextDirectory += 16 + 8ull * types[ti].names.size();
    }
    for (size_t ti = 0; ti < types.size(); ti++) {
        const TypeNode& t = types[ti];
        std::vector<const ResourceId*> nameKeys;
        for (const NameNode& n : t.names)
            nameKeys.push_back(&n.languages[0]->name);
        writeHeader(typeDirs[ti], nameKeys);
        for (size_t ni = 0; ni < t.names.size(); ni++) {
            const NameNode& n = t.names[ni];
            uint64_t dir = nextDirectory;
            nextDirectory += 16 + 8ull * n.languages.size();
            put32(w, typeDirs[ti] + 16 + 8 * ni, keyField(*nameKeys[ni]));
            put32(w, typeDirs[ti] + 16 + 8 * ni + 4, (uint32_t)dir | subdirectoryFlag);
            put16(w, dir + 14, (uint16_t)n.languages.size());
            for (size_t li = 0; li < n.languages.size(); li++) {
                const Resource* r = n.languages[li];
                put32(w, dir + 16 + 8 * li, r->language);
                put32(w, dir + 16 + 8 * li + 4, (uint32_t)nextEntry);
                put32(w, nextEntry, (uint32_t)(rva + nextData));
                put32(w, nextEntry + 4, (uint32_t)r->data.size());
                put32(w, nextEntry + 8, r->codePage);
                putBytes(w, nextData, r->data.data(), r->data.size());
                nextEntry += 16;
                nextData = alignUp(nextData + r->data.size(), 8);
            }
        }
    }
    if (w.overrun) {
        *why = "its resources could not be laid out";
        return 0;
    }
    return 1;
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
    if (image->sectionCount > maxSections) {
        *why = "it has more sections than Windows loads";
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
    image->sectionAlignment = get32(b, image->optionalHeader + 32);
    image->fileAlignment = get32(b, image->optionalHeader + 36);
    image->headersSize = get32(b, image->optionalHeader + 60);
    // A power of two from 512 to 64 KiB; smaller only in an image whose sections are aligned
    // alike in the file and in memory.
    uint32_t fileAlignment = image->fileAlignment;
    if (!isPowerOfTwo(fileAlignment) || fileAlignment > maxFileAlignment ||
        (fileAlignment < minFileAlignment && fileAlignment != image->sectionAlignment)) {
        *why = "its file alignment is not a power of two from 512 to 65536";
        return 0;
    }
    if (!isPowerOfTwo(image->sectionAlignment) || image->sectionAlignment < fileAlignment) {
        *why = "its section alignment is not a power of two at least as large as its file "
               "alignment";
        return 0;
    }
    uint64_t tableEnd = image->sectionTable + (uint64_t)image->sectionCount * sectionHeaderSize;
    if (image->headersSize < tableEnd || image->headersSize > b.size()) {
        *why = "its size of headers does not cover its headers within the file";
        return 0;
    }
    uint64_t sectionsEnd = image->headersSize;
    // In memory the headers come first, then the sections in ascending order, none over another:
    // which section is last decides where new resources go.
    uint64_t mappedEnd = image->headersSize;
    for (int i = 0; i < image->sectionCount; i++) {
        Section s = sectionAt(*image, i);
        if (s.virtualAddress < mappedEnd) {
            *why = "its sections overlap in memory or are out of order";
            return 0;
        }
        mappedEnd = (uint64_t)s.virtualAddress + std::max(s.virtualSize, s.rawSize);
        if (s.rawSize && !fits(b, s.rawPointer, s.rawSize)) {
            *why = "a section lies beyond the end of the file";
            return 0;
        }
        // The headers come first in the file too: a section's data is not part of them.
        if (s.rawSize && s.rawPointer < image->headersSize) {
            *why = "a section's data lies within its headers";
            return 0;
        }
        if ((uint64_t)s.virtualAddress + std::max(s.virtualSize, s.rawSize) > 0xFFFFFFFFu) {
            *why = "a section lies beyond the image's address space";
            return 0;
        }
        if (s.rawSize)
            sectionsEnd = std::max(sectionsEnd, (uint64_t)s.rawPointer + s.rawSize);
    }
    // The signature's entry holds a file offset, not an address. Cutting it off must not cut
    // into the image: it may only follow every section, up to the end of the file.
    image->signatureOffset = directoryField(*image, directorySecurity, 0);
    image->signatureSize = directoryField(*image, directorySecurity, 1);
    if (image->signatureOffset || image->signatureSize) {
        uint64_t end = (uint64_t)image->signatureOffset + image->signatureSize;
        if (image->signatureOffset < sectionsEnd || image->signatureSize < 8 || end != b.size()) {
            *why = "its security directory (the signature) does not lie at the end of the file, "
                   "after every section";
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
    why->clear();
    TreeReader reader{image, base, size, resources, why, 0, image.bytes.size()};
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

void dropSignature(PeImage* image) {
    if (!image->signatureOffset && !image->signatureSize)
        return;
    image->bytes.resize(image->signatureOffset);
    ByteWriter w{image->bytes, false};
    putZeros(w, image->dataDirectories + directorySecurity * 8, 8);
    image->signatureOffset = 0;
    image->signatureSize = 0;
}

int writeResources(PeImage* image, const std::vector<Resource>& resources, std::string* why) {
    std::vector<uint8_t>& b = image->bytes;
    ByteWriter w{b, false};
    uint32_t optional = image->optionalHeader;
    if (image->signatureOffset || image->signatureSize) {
        *why = "its signature must be dropped first";
        return 0;
    }

    uint32_t oldRva = directoryField(*image, directoryResource, 0);
    int current = -1;
    int lastByAddress = -1;
    // The headers are mapped first: a new section goes after them whatever the others say.
    uint64_t imageEnd = image->headersSize;
    for (int i = 0; i < image->sectionCount; i++) {
        Section s = sectionAt(*image, i);
        uint64_t end = (uint64_t)s.virtualAddress + std::max(s.virtualSize, s.rawSize);
        if (oldRva && oldRva >= s.virtualAddress && oldRva < end)
            current = i;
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
                  s.virtualAddress == oldRva && s.virtualAddress >= image->headersSize;
        // Nor when another section's data reaches into it: the rewrite cuts the file there.
        for (int i = 0; i < image->sectionCount && inPlace; i++) {
            Section other = sectionAt(*image, i);
            if (i != current && other.rawSize &&
                (uint64_t)other.rawPointer + other.rawSize > s.rawPointer)
                inPlace = false;
        }
        target = s;
    }
    if (!inPlace) {
        uint64_t header = image->sectionTable + (uint64_t)image->sectionCount * sectionHeaderSize;
        uint64_t firstRaw = image->headersSize;
        for (int i = 0; i < image->sectionCount; i++) {
            Section s = sectionAt(*image, i);
            if (s.rawSize && s.rawPointer < firstRaw)
                firstRaw = s.rawPointer;
        }
        if (header + sectionHeaderSize > firstRaw || image->sectionCount >= maxSections) {
            *why = "its headers have no room for another section";
            return 0;
        }
        if (current >= 0) {
            // The old section stays as dead bytes; its name says so.
            putBytes(w, sectionAt(*image, current).header, ".oldrsrc", 8);
        }
        putZeros(w, header, sectionHeaderSize);
        putBytes(w, header, ".rsrc\0\0\0", 8);
        put32(w, header + 36, resourceSectionFlags);
        image->sectionCount++;
        put16(w, optional - 20 + 2, image->sectionCount);
        target.header = header;
        uint64_t address = alignUp(imageEnd, image->sectionAlignment);
        uint64_t offset = alignUp(b.size(), image->fileAlignment);
        if (address > 0xFFFFFFFFu || offset > 0xFFFFFFFFu) {
            *why = "it has no room for another section";
            return 0;
        }
        target.virtualAddress = (uint32_t)address;
        target.rawPointer = (uint32_t)offset;
    }
    // A section rewritten in place starts within the file; one whose header points far beyond
    // it would have the file padded out to that point.
    if ((uint64_t)target.rawPointer > alignUp(b.size(), image->fileAlignment)) {
        *why = "its resource section lies beyond the end of the file";
        return 0;
    }
    std::vector<uint8_t> section;
    if (!layOutTree(resources, target.virtualAddress, &section, why))
        return 0;
    uint64_t rawSize = alignUp(section.size(), image->fileAlignment);
    uint64_t imageSize =
        alignUp((uint64_t)target.virtualAddress + rawSize, image->sectionAlignment);
    if ((uint64_t)target.rawPointer + rawSize > 0xFFFFFFFFu || imageSize > 0xFFFFFFFFu) {
        *why = "its resources would make it larger than an image can be";
        return 0;
    }
    b.resize(target.rawPointer, 0);
    b.insert(b.end(), section.begin(), section.end());
    b.resize((size_t)(target.rawPointer + rawSize), 0);
    put32(w, target.header + 8, (uint32_t)section.size());
    put32(w, target.header + 12, target.virtualAddress);
    put32(w, target.header + 16, (uint32_t)rawSize);
    put32(w, target.header + 20, target.rawPointer);

    put32(w, image->dataDirectories + directoryResource * 8, target.virtualAddress);
    put32(w, image->dataDirectories + directoryResource * 8 + 4, (uint32_t)section.size());
    uint64_t sizeOfImage = 0;
    uint32_t initializedData = 0;
    for (int i = 0; i < image->sectionCount; i++) {
        Section s = sectionAt(*image, i);
        sizeOfImage =
            std::max(sizeOfImage, (uint64_t)s.virtualAddress + std::max(s.virtualSize, s.rawSize));
        if (get32(b, s.header + 36) & initializedDataFlag)
            initializedData += s.rawSize;
    }
    sizeOfImage = alignUp(sizeOfImage, image->sectionAlignment);
    if (sizeOfImage > 0xFFFFFFFFu) {
        *why = "its resources would make it larger than an image can be";
        return 0;
    }
    put32(w, optional + 56, (uint32_t)sizeOfImage);
    put32(w, optional + 8, initializedData);
    put32(w, optional + 64, 0);
    put32(w, optional + 64, peChecksum(b, optional + 64));
    if (w.overrun) {
        *why = "a header field lies outside the file";
        return 0;
    }
    return 1;
}

// The resources of a PE image (Windows executable), read and written as our own code from the
// PE/COFF format: the resource directory tree is read into a flat list, and a list is written
// back as a new resource section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A type, name or language key of the resource tree: a number, or a UTF-16 name when name is
// not empty.
struct ResourceId {
    uint16_t id;
    std::vector<uint16_t> name;
};

struct Resource {
    ResourceId type;
    ResourceId name;
    uint16_t language;
    uint32_t codePage;
    std::vector<uint8_t> data;
};

const uint16_t resourceTypeIcon = 3;
const uint16_t resourceTypeGroupIcon = 14;
const uint16_t resourceTypeVersion = 16;
const uint16_t resourceTypeManifest = 24;
// en-US, the language the version information's translation names.
const uint16_t resourceLanguageEnUs = 0x0409;

struct PeImage {
    std::vector<uint8_t> bytes;
    uint32_t optionalHeader; // file offset of the optional header
    uint32_t sectionTable;   // file offset of the first section header
    uint16_t sectionCount;
    uint32_t dataDirectories; // file offset of the data directory array
    uint32_t dataDirectoryCount;
    uint32_t fileAlignment;
    uint32_t sectionAlignment;
    uint32_t headersSize;
    // The Authenticode signature (certificate table): 0, 0 when the image has none. When
    // present it is the last thing in the file, after every section.
    uint32_t signatureOffset;
    uint32_t signatureSize;
};

// Parses the file's bytes as a PE32 or PE32+ image. 0 with *why on anything malformed or
// unsound: headers, sections and the signature within the file, power-of-two alignments within
// the format's limits, a signature only at the end of the file.
int parsePeImage(std::vector<uint8_t> bytes, PeImage* image, std::string* why);
// The image's resources, in tree order. 0 with *why when the tree is malformed, or when its
// entries share data so that their copies together would be larger than the file.
int readResources(const PeImage& image, std::vector<Resource>* resources, std::string* why);
// Cuts the signature off the image and clears its directory entry (any change voids it).
void dropSignature(PeImage* image);
// Replaces the image's resources by the list: a last resource section (nothing after it in the
// file) is rewritten in place, otherwise a new section is appended. The data directory, the
// image size and the checksum follow. A signature must have been dropped first. 0 with *why,
// and the image in an undefined state, when the result would not be a sound image.
int writeResources(PeImage* image, const std::vector<Resource>& resources, std::string* why);
// The PE checksum of the image's bytes, as the loader's CheckSumMappedFile computes it.
uint32_t peChecksum(const std::vector<uint8_t>& bytes, uint32_t checksumOffset);

// Branding in memory on mutated executables and icons: every input is either refused, with the
// executable's bytes as they were, or gives an image that our own reader reads again with the
// resources that were asked for, no larger than its inputs allow, and that can be branded again.
//
// Input: one byte of flags (1: an icon, 2: version texts), two bytes of the executable's length
// (little-endian), the executable, then the icon file.
#include "kit/brand.h"
#include "kit/pe_resources.h"

#include "../common/fuzz_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
int countType(const std::vector<Resource>& resources, uint16_t type) {
    int n = 0;
    for (const Resource& r : resources)
        n += r.type.name.empty() && r.type.id == type;
    return n;
}

// The image is sound to our reader; returns its resources.
std::vector<Resource> readBack(const std::vector<uint8_t>& bytes) {
    PeImage image;
    std::string why;
    std::vector<Resource> resources;
    if (!parsePeImage(bytes, &image, &why) || !readResources(image, &resources, &why))
        fuzzFail("the branded image cannot be read again", why);
    return resources;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    uint8_t flags = data[0];
    size_t exeSize = data[1] | data[2] << 8;
    if (exeSize > size - 3)
        exeSize = size - 3;
    const std::vector<uint8_t> exe(data + 3, data + 3 + exeSize);
    const std::vector<uint8_t> icon(data + 3 + exeSize, data + size);
    KitOptions options;
    memset(&options, 0, sizeof options);
    if (flags & 2) {
        options.version = "1.2.3";
        options.description = "Fuzz desktop client";
    }

    std::vector<uint8_t> bytes = exe;
    std::string why;
    BrandResult result =
        brandImage(&bytes, "Fuzz.exe", (flags & 1) ? &icon : nullptr, options, &why);
    if (result != brandDone) {
        if (bytes != exe)
            fuzzFail("a refused image was changed", why);
        if (why.empty())
            fuzzFail("a refusal without a reason");
        return 0;
    }
    std::vector<Resource> resources = readBack(bytes);
    if (countType(resources, resourceTypeManifest) < 1)
        fuzzFail("the branded image has no manifest");
    if ((flags & 2) && countType(resources, resourceTypeVersion) != 1)
        fuzzFail("the branded image has no single version resource");
    if ((flags & 1) && countType(resources, resourceTypeGroupIcon) != 1)
        fuzzFail("the branded image has no single icon group");
    // Copies of the old resources take at most the old file, the icon's images its own size;
    // each resource adds at most its directories and entry (with padding), each section 64 KiB.
    uint64_t bound = 2ull * exe.size() + icon.size() + 128ull * resources.size() + 0x40000;
    if (bytes.size() > bound)
        fuzzFail("the branded image grew beyond its inputs", std::to_string(bytes.size()));
    // What the kit wrote, it can brand again.
    std::vector<uint8_t> again = bytes;
    result = brandImage(&again, "Fuzz.exe", (flags & 1) ? &icon : nullptr, options, &why);
    if (result != brandDone)
        fuzzFail("a branded image cannot be branded again", why);
    readBack(again);
    return 0;
}

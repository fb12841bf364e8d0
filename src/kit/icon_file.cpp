// The .ico file: ICONDIR (reserved 0, type 1, count), then 16-byte entries whose last field is
// the image's file offset. The group resource repeats the entries in 14 bytes, with the
// RT_ICON id in place of the offset.
#include "kit/icon_file.h"

#include "kit/kit_bytes.h"

#include <cstring>

namespace {
const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
} // namespace

int addIconResources(const std::vector<uint8_t>& file, uint16_t firstIconId,
                     std::vector<Resource>* resources, std::string* why) {
    if (file.size() < 6 || get16(file, 0) != 0 || get16(file, 2) != 1) {
        *why = "it is not an icon file (no ICO header)";
        return 0;
    }
    uint16_t count = get16(file, 4);
    if (count == 0) {
        *why = "it holds no image";
        return 0;
    }
    if (6 + 16ull * count > file.size()) {
        *why = "its image list is cut short";
        return 0;
    }
    if ((uint32_t)firstIconId + count - 1 > 0xFFFF) {
        *why = "it holds more images than icon resources can number";
        return 0;
    }
    // Images do not overlap in a sound file: entries that share one image cannot together
    // take more than the file holds after its list (each becomes a copy of its own).
    uint64_t room = file.size() - (6 + 16ull * count);
    Resource group;
    group.type.id = resourceTypeGroupIcon;
    group.name.id = iconGroupId;
    group.language = resourceLanguageEnUs;
    group.codePage = 0;
    add16(group.data, 0);
    add16(group.data, 1);
    add16(group.data, count);
    std::vector<Resource> images;
    for (uint16_t i = 0; i < count; i++) {
        size_t entry = 6 + 16 * (size_t)i;
        uint32_t size = get32(file, entry + 8);
        uint32_t offset = get32(file, entry + 12);
        if (size < 40 || !fits(file, offset, size)) {
            *why = "an image lies outside the file";
            return 0;
        }
        if (size > room) {
            *why = "its images share data: their copies together would be larger than the file";
            return 0;
        }
        room -= size;
        bool png = size >= 8 && memcmp(&file[offset], pngSignature, 8) == 0;
        if (!png && get32(file, offset) != 40) {
            *why = "an image is neither a bitmap nor a PNG";
            return 0;
        }
        Resource image;
        image.type.id = resourceTypeIcon;
        image.name.id = (uint16_t)(firstIconId + i);
        image.language = resourceLanguageEnUs;
        image.codePage = 0;
        image.data.assign(file.begin() + offset, file.begin() + offset + size);
        images.push_back(image);
        // Width, height, colours, reserved, planes, bits per pixel, bytes: as in the file.
        group.data.insert(group.data.end(), file.begin() + entry, file.begin() + entry + 12);
        add16(group.data, image.name.id);
    }
    resources->insert(resources->end(), images.begin(), images.end());
    resources->push_back(group);
    return 1;
}

#include "kit/brand.h"

#include "kit/icon_file.h"
#include "kit/kit_files.h"
#include "kit/kit_manifest.h"
#include "kit/kit_report.h"
#include "kit/pe_resources.h"
#include "kit/sign.h"
#include "kit/version_info.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {
bool hasVersionFields(const KitOptions& o) {
    return o.version || o.company || o.product || o.description || o.copyright;
}

void removeType(std::vector<Resource>* resources, uint16_t type) {
    std::vector<Resource> kept;
    for (Resource& r : *resources)
        if (!r.type.name.empty() || r.type.id != type)
            kept.push_back(r);
    resources->swap(kept);
}

bool hasType(const std::vector<Resource>& resources, uint16_t type) {
    for (const Resource& r : resources)
        if (r.type.name.empty() && r.type.id == type)
            return true;
    return false;
}

Resource makeResource(uint16_t type, uint16_t id, const std::vector<uint8_t>& data) {
    Resource r;
    r.type.id = type;
    r.name.id = id;
    r.language = resourceLanguageEnUs;
    r.codePage = 0;
    r.data = data;
    return r;
}

int loadIcon(const char* path, std::vector<Resource>* resources) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, &bytes, 64u * 1024 * 1024))
        return kitError("the icon %s cannot be read", path);
    std::string why;
    if (!addIconResources(bytes, 1, resources, &why))
        return kitError("the icon %s cannot be used: %s", path, why.c_str());
    return 1;
}
} // namespace

int checkBrandInputs(const KitOptions& o) {
    uint16_t numbers[4];
    if (o.version && !parseVersionNumbers(o.version, numbers))
        return kitError("the version \"%s\" is not one to four numbers from 0 to 65535 "
                        "separated by dots",
                        o.version);
    std::vector<Resource> icons;
    if (o.icon && !loadIcon(o.icon, &icons))
        return 0;
    return 1;
}

int brandExecutable(const char* exePath, const KitOptions& o) {
    if (!checkBrandInputs(o))
        return 0;
    std::vector<uint8_t> bytes;
    if (!readFileBytes(exePath, &bytes))
        return kitError("the executable %s cannot be read", exePath);
    PeImage image;
    std::string why;
    std::vector<Resource> resources;
    if (!parsePeImage(bytes, &image, &why) || !readResources(image, &resources, &why))
        return kitError("%s cannot be branded: %s", exePath, why.c_str());
    // New resources void a signature; a signed file is refused rather than silently left
    // unsigned.
    if (peIsSigned(bytes) && !o.force)
        return kitError("%s is signed: branding it would break the signature (--force removes "
                        "the signature, then sign it again)",
                        exePath);

    if (o.icon) {
        // The new icon replaces every old one: a group left behind would point at images
        // that are gone.
        removeType(&resources, resourceTypeIcon);
        removeType(&resources, resourceTypeGroupIcon);
        if (!loadIcon(o.icon, &resources))
            return 0;
    }
    if (hasVersionFields(o)) {
        std::filesystem::path file = std::filesystem::path(exePath).filename();
        std::string fileName = file.string();
        VersionFields fields;
        fields.version = o.version ? o.version : "0.0.0.0";
        parseVersionNumbers(fields.version.c_str(), fields.numbers);
        fields.internalName = fileName.substr(0, fileName.find('.'));
        fields.originalFilename = fileName;
        fields.product = o.product ? o.product : fields.internalName;
        fields.description = o.description ? o.description : fields.product;
        fields.company = o.company ? o.company : "";
        fields.copyright = o.copyright ? o.copyright : "";
        removeType(&resources, resourceTypeVersion);
        resources.push_back(makeResource(resourceTypeVersion, 1, buildVersionInfo(fields)));
    }
    if (!hasType(resources, resourceTypeManifest)) {
        const uint8_t* text = (const uint8_t*)kitDefaultManifest;
        resources.push_back(
            makeResource(resourceTypeManifest, 1,
                         std::vector<uint8_t>(text, text + strlen(kitDefaultManifest))));
    }
    if (!writeResources(&image, resources, &why))
        return kitError("%s cannot be branded: %s", exePath, why.c_str());
    std::string temporary = std::string(exePath) + ".branding";
    std::error_code error;
    if (!writeFileBytes(temporary, image.bytes)) {
        std::filesystem::remove(temporary, error);
        return kitError("%s cannot be written", temporary.c_str());
    }
    std::filesystem::rename(temporary, exePath, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return kitError("%s cannot be replaced", exePath);
    }
    return 1;
}

#include "kit/brand.h"

#include "kit/icon_file.h"
#include "kit/kit_files.h"
#include "kit/kit_manifest.h"
#include "kit/kit_report.h"
#include "kit/pe_resources.h"
#include "kit/sign.h"
#include "kit/source_date.h"
#include "kit/version_info.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {
const size_t maxIconFileSize = 64u * 1024 * 1024;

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

// The version resource for an executable of that file name; 0 with *why when it cannot hold
// the texts.
int versionResource(const KitOptions& o, const std::string& fileName, std::vector<uint8_t>* out,
                    std::string* why) {
    VersionFields fields;
    fields.version = o.version ? o.version : "0.0.0.0";
    parseVersionNumbers(fields.version.c_str(), fields.numbers);
    fields.internalName = fileName.substr(0, fileName.find('.'));
    fields.originalFilename = fileName;
    fields.product = o.product ? o.product : fields.internalName;
    fields.description = o.description ? o.description : fields.product;
    fields.company = o.company ? o.company : "";
    fields.copyright = o.copyright ? o.copyright : "";
    if (buildVersionInfo(fields, out))
        return 1;
    *why = "the version texts are too long: together they take " + std::to_string(out->size()) +
           " bytes of version information, which holds at most " +
           std::to_string(maxVersionInfoSize);
    return 0;
}

int loadIcon(const char* path, std::vector<uint8_t>* bytes) {
    if (!readFileBytes(path, bytes, maxIconFileSize))
        return kitError("the icon %s cannot be read", path);
    std::vector<Resource> icons;
    std::string why;
    if (!addIconResources(*bytes, 1, &icons, &why))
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
    std::vector<uint8_t> version;
    std::string why;
    if (hasVersionFields(o) && !versionResource(o, "", &version, &why))
        return kitError("%s", why.c_str());
    std::vector<uint8_t> icon;
    if (o.icon && !loadIcon(o.icon, &icon))
        return 0;
    return 1;
}

BrandResult brandImage(std::vector<uint8_t>* exe, const std::string& exeName,
                       const std::vector<uint8_t>* icon, const KitOptions& o, std::string* why) {
    PeImage image;
    std::vector<Resource> resources;
    if (!parsePeImage(*exe, &image, why) || !readResources(image, &resources, why))
        return brandBadExe;

    if (icon) {
        // The new icon replaces every old one: a group left behind would point at images
        // that are gone.
        removeType(&resources, resourceTypeIcon);
        removeType(&resources, resourceTypeGroupIcon);
        if (!addIconResources(*icon, 1, &resources, why))
            return brandBadIcon;
    }
    if (hasVersionFields(o)) {
        std::vector<uint8_t> version;
        if (!versionResource(o, exeName, &version, why))
            return brandBadTexts;
        removeType(&resources, resourceTypeVersion);
        resources.push_back(makeResource(resourceTypeVersion, 1, version));
    }
    if (!hasType(resources, resourceTypeManifest)) {
        const uint8_t* text = (const uint8_t*)kitDefaultManifest;
        resources.push_back(
            makeResource(resourceTypeManifest, 1,
                         std::vector<uint8_t>(text, text + strlen(kitDefaultManifest))));
    }
    // Any change voids a signature: a signed file is refused rather than silently left
    // unsigned, unless the caller asked for the signature to go.
    if (image.signatureSize && !o.force) {
        *why = "it is signed";
        return brandSigned;
    }
    dropSignature(&image);
    // The COFF header's TimeDateStamp, 16 bytes before the optional header; the checksum that
    // writeResources computes covers it.
    long long epoch = sourceDateEpoch();
    if (epoch >= 0)
        for (int i = 0; i < 4; i++)
            image.bytes[image.optionalHeader - 16 + i] = (uint8_t)((uint64_t)epoch >> (8 * i));
    if (!writeResources(&image, resources, why))
        return brandBadExe;
    exe->swap(image.bytes);
    return brandDone;
}

int brandExecutable(const char* exePath, const KitOptions& o) {
    if (!checkBrandInputs(o))
        return 0;
    std::vector<uint8_t> bytes;
    if (!readFileBytes(exePath, &bytes))
        return kitError("the executable %s cannot be read", exePath);
    std::vector<uint8_t> icon;
    if (o.icon && !loadIcon(o.icon, &icon))
        return 0;
    std::string why;
    std::string fileName = std::filesystem::path(exePath).filename().string();
    switch (brandImage(&bytes, fileName, o.icon ? &icon : nullptr, o, &why)) {
    case brandDone:
        break;
    case brandBadIcon:
        return kitError("the icon %s cannot be used: %s", o.icon, why.c_str());
    case brandBadTexts:
        return kitError("%s", why.c_str());
    case brandBadExe:
        return kitError("%s cannot be branded: %s", exePath, why.c_str());
    case brandSigned:
        return kitError("%s is signed: branding it would break the signature (--force removes "
                        "the signature, then sign it again)",
                        exePath);
    }
    std::string temporary = std::string(exePath) + ".branding";
    std::error_code error;
    if (!writeFileBytes(temporary, bytes)) {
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

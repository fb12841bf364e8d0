// VS_VERSIONINFO and its children share one block layout: wLength, wValueLength, wType (0
// binary, 1 text), the key in UTF-16 with its terminator, padding to 32 bits, the value,
// padding, then the children. wValueLength counts bytes for binary values, characters
// (terminator included) for text.
#include "kit/version_info.h"

#include "kit/kit_bytes.h"
#include "platform/platform.h"

#include <cstdlib>

namespace {
void pad32(std::vector<uint8_t>& b) {
    while (b.size() % 4)
        b.push_back(0);
}
std::vector<uint16_t> utf16(const std::string& text) {
    size_t length = 0;
    uint16_t* chars = platformTextToUtf16(text.c_str(), &length);
    std::vector<uint16_t> out;
    if (chars)
        out.assign(chars, chars + length);
    free(chars);
    return out;
}
void addText(std::vector<uint8_t>& b, const std::vector<uint16_t>& text) {
    for (uint16_t c : text)
        add16(b, c);
    add16(b, 0);
}

// A block with a key, a value and children; the lengths are filled in at the end.
std::vector<uint8_t> block(const char* key, uint16_t type, const std::vector<uint8_t>& value,
                           uint16_t valueLength, const std::vector<uint8_t>& children) {
    std::vector<uint8_t> b;
    add16(b, 0);
    add16(b, valueLength);
    add16(b, type);
    addText(b, utf16(key));
    pad32(b);
    b.insert(b.end(), value.begin(), value.end());
    if (!children.empty()) {
        pad32(b);
        b.insert(b.end(), children.begin(), children.end());
    }
    b[0] = (uint8_t)b.size();
    b[1] = (uint8_t)(b.size() >> 8);
    return b;
}

std::vector<uint8_t> stringEntry(const char* key, const std::string& value) {
    std::vector<uint16_t> text = utf16(value);
    std::vector<uint8_t> bytes;
    addText(bytes, text);
    std::vector<uint8_t> b = block(key, 1, bytes, (uint16_t)(text.size() + 1), {});
    pad32(b);
    return b;
}
} // namespace

int parseVersionNumbers(const char* text, uint16_t numbers[4]) {
    for (int i = 0; i < 4; i++)
        numbers[i] = 0;
    if (!text || !*text)
        return 0;
    const char* p = text;
    for (int part = 0; part < 4; part++) {
        if (*p < '0' || *p > '9')
            return 0;
        unsigned long value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (unsigned long)(*p++ - '0');
            if (value > 65535)
                return 0;
        }
        numbers[part] = (uint16_t)value;
        if (!*p)
            return 1;
        if (*p++ != '.')
            return 0;
    }
    return 0;
}

int buildVersionInfo(const VersionFields& f, std::vector<uint8_t>* out) {
    std::vector<uint8_t> fixed;
    uint32_t high = ((uint32_t)f.numbers[0] << 16) | f.numbers[1];
    uint32_t low = ((uint32_t)f.numbers[2] << 16) | f.numbers[3];
    add32(fixed, 0xFEEF04BDu); // signature
    add32(fixed, 0x00010000u); // structure version 1.0
    add32(fixed, high);        // file version
    add32(fixed, low);
    add32(fixed, high); // product version
    add32(fixed, low);
    add32(fixed, 0x3F);     // VS_FFI_FILEFLAGSMASK
    add32(fixed, 0);        // no flags
    add32(fixed, 0x40004u); // VOS_NT_WINDOWS32
    add32(fixed, 1);        // VFT_APP
    add32(fixed, 0);        // subtype
    add32(fixed, 0);        // date
    add32(fixed, 0);

    const struct {
        const char* key;
        const std::string& value;
    } strings[] = {
        {"CompanyName", f.company},      {"FileDescription", f.description},
        {"FileVersion", f.version},      {"InternalName", f.internalName},
        {"LegalCopyright", f.copyright}, {"OriginalFilename", f.originalFilename},
        {"ProductName", f.product},      {"ProductVersion", f.version},
    };
    std::vector<uint8_t> table;
    for (const auto& s : strings)
        if (!s.value.empty()) {
            std::vector<uint8_t> entry = stringEntry(s.key, s.value);
            table.insert(table.end(), entry.begin(), entry.end());
        }
    std::vector<uint8_t> stringTable = block("040904B0", 1, {}, 0, table);
    pad32(stringTable);
    std::vector<uint8_t> stringFileInfo = block("StringFileInfo", 1, {}, 0, stringTable);
    pad32(stringFileInfo);

    std::vector<uint8_t> translation;
    add16(translation, 0x0409); // en-US
    add16(translation, 1200);   // Unicode (0x04B0)
    std::vector<uint8_t> var = block("Translation", 0, translation, 4, {});
    std::vector<uint8_t> varFileInfo = block("VarFileInfo", 1, {}, 0, var);
    pad32(varFileInfo);

    std::vector<uint8_t> children = stringFileInfo;
    children.insert(children.end(), varFileInfo.begin(), varFileInfo.end());
    // Every length field is 16 bits; the outermost block is the largest.
    *out = block("VS_VERSION_INFO", 0, fixed, (uint16_t)fixed.size(), children);
    return out->size() <= maxVersionInfoSize;
}

// The VERSIONINFO resource: VS_FIXEDFILEINFO, a StringFileInfo block for en-US / Unicode
// (040904B0) and the VarFileInfo translation that points at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct VersionFields {
    uint16_t numbers[4]; // 1.2.3 gives 1, 2, 3, 0
    std::string version; // as the user typed it, for FileVersion and ProductVersion
    std::string company;
    std::string product;
    std::string description;
    std::string copyright;
    std::string internalName;     // the exe's name without .exe
    std::string originalFilename; // the exe's file name
};

// "1", "1.2", "1.2.3" or "1.2.3.4", each part 0 to 65535. 0 when the text is not such a version.
int parseVersionNumbers(const char* text, uint16_t numbers[4]);
// The largest resource the 16-bit length of its outermost block can describe.
const size_t maxVersionInfoSize = 0xFFFF;

// The resource's bytes. Empty texts are left out of the string table. 0 when the texts
// together make it larger than maxVersionInfoSize (*out then holds what was built).
int buildVersionInfo(const VersionFields& fields, std::vector<uint8_t>* out);

// Jars are zip files: the end record names the central directory, whose entry for the
// manifest gives its local header, method (stored or deflated) and sizes.
#include "kit/jar_manifest.h"

#include "kit/kit_files.h"

#include <cstdint>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace {
const uint32_t endRecordSignature = 0x06054b50;
const uint32_t centralSignature = 0x02014b50;
const uint32_t localSignature = 0x04034b50;
const uint32_t maxManifestSize = 4u * 1024 * 1024;
const char manifestName[] = "META-INF/MANIFEST.MF";

uint16_t get16(const std::vector<uint8_t>& b, size_t at) {
    return (uint16_t)(b[at] | (b[at + 1] << 8));
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) |
           ((uint32_t)b[at + 3] << 24);
}
bool fits(const std::vector<uint8_t>& b, uint64_t at, uint64_t size) {
    return at <= b.size() && size <= b.size() - at;
}
bool sameIgnoringCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? a[i] - 32 : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? b[i] - 32 : b[i];
        if (x != y)
            return false;
    }
    return true;
}

bool inflateRaw(const uint8_t* data, size_t size, size_t expected, std::string* text) {
    text->assign(expected, '\0');
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = (Bytef*)data;
    stream.avail_in = (uInt)size;
    stream.next_out = (Bytef*)&(*text)[0];
    stream.avail_out = (uInt)expected;
    int result = inflate(&stream, Z_FINISH);
    bool done = result == Z_STREAM_END && stream.total_out == expected;
    inflateEnd(&stream);
    return done;
}

// The main section's Main-Class: header lines end with CR LF, LF or CR, a line starting with
// one space continues the one before, and the first empty line ends the section.
std::string mainClassOf(const std::string& manifest) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < manifest.size()) {
        size_t end = manifest.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = manifest.size();
        std::string line = manifest.substr(at, end - at);
        at = end;
        if (at < manifest.size() && manifest[at] == '\r')
            at++;
        if (at < manifest.size() && manifest[at] == '\n')
            at++;
        if (line.empty())
            break;
        if (line[0] == ' ' && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.push_back(line);
    }
    const char header[] = "Main-Class:";
    for (const std::string& line : lines)
        if (line.size() >= sizeof header - 1 &&
            sameIgnoringCase(line.c_str(), header, sizeof header - 1)) {
            size_t start = line.find_first_not_of(' ', sizeof header - 1);
            if (start == std::string::npos)
                return "";
            size_t end = line.find_last_not_of(' ');
            return line.substr(start, end - start + 1);
        }
    return "";
}
} // namespace

int readJarMainClass(const char* path, std::string* mainClass, std::string* why) {
    mainClass->clear();
    std::vector<uint8_t> b;
    if (!readFileBytes(path, &b)) {
        *why = "it cannot be read";
        return 0;
    }
    // The end record is the last 22 bytes unless a comment of up to 65535 bytes follows it.
    size_t end = 0;
    bool found = false;
    if (b.size() >= 22)
        for (size_t at = b.size() - 22;; at--) {
            if (get32(b, at) == endRecordSignature) {
                end = at;
                found = true;
                break;
            }
            if (at == 0 || b.size() - at > 22 + 65535)
                break;
        }
    if (!found) {
        *why = "it is not a jar (zip) file";
        return 0;
    }
    uint16_t entries = get16(b, end + 10);
    uint32_t directory = get32(b, end + 16);
    size_t at = directory;
    for (uint16_t i = 0; i < entries; i++) {
        if (!fits(b, at, 46) || get32(b, at) != centralSignature) {
            *why = "its zip directory is damaged";
            return 0;
        }
        uint16_t method = get16(b, at + 10);
        uint32_t packed = get32(b, at + 20);
        uint32_t size = get32(b, at + 24);
        uint16_t nameLength = get16(b, at + 28);
        size_t next = at + 46 + nameLength + get16(b, at + 30) + get16(b, at + 32);
        uint32_t local = get32(b, at + 42);
        if (!fits(b, at + 46, nameLength)) {
            *why = "its zip directory is damaged";
            return 0;
        }
        if (nameLength == sizeof manifestName - 1 &&
            sameIgnoringCase((const char*)&b[at + 46], manifestName, nameLength)) {
            if (!fits(b, local, 30) || get32(b, local) != localSignature) {
                *why = "its manifest entry is damaged";
                return 0;
            }
            size_t data = local + 30 + get16(b, local + 26) + get16(b, local + 28);
            if (!fits(b, data, packed) || size > maxManifestSize) {
                *why = "its manifest entry is damaged";
                return 0;
            }
            std::string text;
            if (method == 0 && packed == size)
                text.assign((const char*)&b[data], size);
            else if (method != 8 || !inflateRaw(&b[data], packed, size, &text)) {
                *why = "its manifest cannot be unpacked";
                return 0;
            }
            *mainClass = mainClassOf(text);
            return 1;
        }
        at = next;
    }
    return 1;
}

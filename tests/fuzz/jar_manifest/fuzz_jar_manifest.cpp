// The jar manifest reader, in memory. An input starting with 'Z' is a whole jar: the reader
// must read it or say why, never reach outside it. Any other input is manifest text, put
// into a well-formed jar (deflated when the first byte is odd, else stored) and read back: the
// main section must equal a model of its rule: lines end with CR LF, LF or CR; the first empty
// line ends the section; a last line without its line end is not read, and makes the jar
// corrupt when it continues a header; a line starting with a space continues the header before it;
// "name: value" with one space dropped after the colon, lines without a name (or with a NUL in it)
// skipped; a NUL in a value reads as 0x01; names match without regard to ASCII case and the last
// value wins.
#include "settings/jar_manifest.h"

#include "../common/fuzz_support.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace {
void put16(std::string* b, uint32_t v) {
    b->push_back((char)(v & 0xff));
    b->push_back((char)((v >> 8) & 0xff));
}
void put32(std::string* b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

std::string deflated(const std::string& text) {
    z_stream s;
    memset(&s, 0, sizeof s);
    // A small window and little memory: each run allocates less, and the stream is deflate
    // all the same.
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -9, 1, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, text.size()), '\0');
    s.next_in = (Bytef*)text.data();
    s.avail_in = (uInt)text.size();
    s.next_out = (Bytef*)&out[0];
    s.avail_out = (uInt)out.size();
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

std::string jarOf(const std::string& text, bool deflate) {
    const std::string name = "META-INF/MANIFEST.MF";
    std::string data = deflate ? deflated(text) : text;
    uint32_t crc = (uint32_t)crc32(0, (const Bytef*)text.data(), (uInt)text.size());
    std::string out, directory;
    put32(&out, 0x04034b50);
    put16(&out, 20);
    put16(&out, 0);
    put16(&out, deflate ? 8 : 0);
    put32(&out, 0);
    put32(&out, crc);
    put32(&out, (uint32_t)data.size());
    put32(&out, (uint32_t)text.size());
    put16(&out, (uint32_t)name.size());
    put16(&out, 0);
    out += name + data;
    put32(&directory, 0x02014b50);
    put16(&directory, 20);
    put16(&directory, 20);
    put16(&directory, 0);
    put16(&directory, deflate ? 8 : 0);
    put32(&directory, 0);
    put32(&directory, crc);
    put32(&directory, (uint32_t)data.size());
    put32(&directory, (uint32_t)text.size());
    put16(&directory, (uint32_t)name.size());
    for (int i = 0; i < 4; i++)
        put16(&directory, 0);
    put32(&directory, 0);
    put32(&directory, 0);
    directory += name;
    uint32_t at = (uint32_t)out.size();
    out += directory;
    put32(&out, 0x06054b50);
    put16(&out, 0);
    put16(&out, 0);
    put16(&out, 1);
    put16(&out, 1);
    put32(&out, (uint32_t)directory.size());
    put32(&out, at);
    put16(&out, 0);
    return out;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c + 32);
    return text;
}

typedef std::vector<std::pair<std::string, std::string>> Headers;

void modelAdd(const std::string& line, Headers* headers) {
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || line.find('\0') < colon)
        return;
    std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ')
        value.erase(0, 1);
    for (char& c : value)
        if (c == '\0')
            c = '\x01';
    for (auto& header : *headers)
        if (lower(header.first) == lower(name)) {
            header.second = value;
            return;
        }
    headers->push_back({name, value});
}

// The headers, and in *cutShort whether the text ends in a continuation line without its line
// end (java calls that corrupt).
Headers model(const std::string& text, bool* cutShort) {
    Headers headers;
    *cutShort = false;
    std::string pending;
    bool hasPending = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            // Unterminated: not read; the jar is corrupt when it continues a header.
            if (text[at] == ' ' && hasPending)
                *cutShort = true;
            break;
        }
        std::string line = text.substr(at, end - at);
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (line.empty())
            break;
        if (line[0] == ' ' && hasPending) {
            pending += line.substr(1);
            continue;
        }
        if (hasPending)
            modelAdd(pending, &headers);
        pending = line;
        hasPending = true;
    }
    if (hasPending)
        modelAdd(pending, &headers);
    return headers;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JarManifest manifest{};
    const char* why = nullptr;
    if (size > 0 && data[0] == 'Z') {
        int read = readJarManifestBytes(data + 1, size - 1, &manifest, &why);
        if (read != 0 && read != 1)
            fuzzFail("readJarManifestBytes gave neither 0 nor 1");
        if (!read && !why)
            fuzzFail("a jar not read without a reason");
        for (int i = 0; i < manifest.count; i++)
            if (!manifest.names[i] || !manifest.values[i] ||
                jarManifestValue(&manifest, manifest.names[i]) != manifest.values[i])
                fuzzFail("a header that cannot be looked up", manifest.names[i]);
        freeJarManifest(&manifest);
        return 0;
    }
    std::string text((const char*)data + (size ? 1 : 0), size ? size - 1 : 0);
    std::string jar = jarOf(text, size > 0 && (data[0] & 1));
    bool cutShort = false;
    Headers expected = model(text, &cutShort);
    int read = readJarManifestBytes(jar.data(), jar.size(), &manifest, &why);
    if (cutShort) {
        if (read != 0 || !why || strcmp(why, "its manifest ends within a continued header line"))
            fuzzFail("a manifest cut short in a continued header read as sound");
        freeJarManifest(&manifest);
        return 0;
    }
    if (read != 1)
        fuzzFail("a well-formed jar not read", why ? why : "");
    std::string detail;
    if (manifest.count != (int)expected.size())
        detail += "count " + std::to_string(manifest.count) + " for " +
                  std::to_string(expected.size()) + "\n";
    for (size_t i = 0; i < expected.size() && i < (size_t)manifest.count; i++) {
        const char* value = jarManifestValue(&manifest, expected[i].first.c_str());
        if (manifest.names[i] != expected[i].first || !value || value != expected[i].second)
            detail += "header " + expected[i].first + ": " + (value ? value : "(none)") + " for " +
                      expected[i].second + "\n";
    }
    freeJarManifest(&manifest);
    if (!detail.empty())
        fuzzFail("the main section differs from the model", detail);
    return 0;
}

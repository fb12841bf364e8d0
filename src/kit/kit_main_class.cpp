/*
 * Checks a main class name and writes the two jars that start an application through that class.
 * layOutMainClassJar first settles the name of the copied jar, since the Class-Path header has to
 * repeat it, then copies the jar. It then builds the manifest text from header, urlOf and
 * carriedAttributes and packs it with storedZip. Both results are recorded in layout->copies, and
 * failures return 0 through kitError.
 */
#include "kit/kit_main_class.h"

#include "kit/kit_bytes.h"
#include "kit/kit_files.h"
#include "kit/kit_report.h"
#include "settings/jar_manifest.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {
uint32_t crc32Of(const std::string& data) {
    return (uint32_t)crc32(crc32(0L, Z_NULL, 0), (const Bytef*)data.data(), (uInt)data.size());
}

// A zip of one stored entry, as a jar tool reads it.
std::vector<uint8_t> storedZip(const std::string& name, const std::string& data) {
    // The parts go out in zip order: local header, data, central directory, end record. Sizes are
    // written as 32 bits and the name's length as 16, so the input has to fit those.
    std::vector<uint8_t> out;
    uint32_t crc = crc32Of(data);
    uint32_t size = (uint32_t)data.size();
    // The year counts from 1980 in the bits from 9 up, the month starts at bit 5 and the day at
    // bit 0: 46, 1, 1 gives 0x5C21. With no clock involved, equal input gives equal bytes.
    const uint32_t dosDate = (46u << 9) | (1u << 5) | 1u; // 2026-01-01, a fixed stamp
    add32(out, 0x04034b50);
    add16(out, 10);
    add16(out, 0x0800); // names in UTF-8
    add16(out, 0);      // stored
    add16(out, 0);
    add16(out, dosDate);
    add32(out, crc);
    // Written twice, as compressed and uncompressed size, which are equal for a stored entry.
    add32(out, size);
    add32(out, size);
    add16(out, (uint16_t)name.size());
    add16(out, 0);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), data.begin(), data.end());
    // The end record needs this offset. The local header takes 30 bytes and "META-INF/MANIFEST.MF"
    // 20, so for that name it is 50 plus the data's size.
    uint32_t directory = (uint32_t)out.size();
    add32(out, 0x02014b50);
    add16(out, 20);
    add16(out, 10);
    add16(out, 0x0800);
    add16(out, 0);
    add16(out, 0);
    add16(out, dosDate);
    add32(out, crc);
    add32(out, size);
    add32(out, size);
    add16(out, (uint16_t)name.size());
    add16(out, 0);
    add16(out, 0);
    add16(out, 0);
    add16(out, 0);
    add32(out, 0);
    // Offset of the entry's local header: 0, as it opens the archive.
    add32(out, 0);
    out.insert(out.end(), name.begin(), name.end());
    // Taken before the end record is appended, which would otherwise count as part of the
    // directory.
    uint32_t directorySize = (uint32_t)out.size() - directory;
    add32(out, 0x06054b50);
    add16(out, 0);
    add16(out, 0);
    add16(out, 1);
    add16(out, 1);
    add32(out, directorySize);
    add32(out, directory);
    add16(out, 0);
    return out;
}

// One manifest header, wrapped at 72 bytes a line as the format asks.
std::string header(const char* name, const std::string& value) {
    std::string line = std::string(name) + ": " + value;
    std::string out;
    size_t at = 0;
    // A continuation line starts with a space that counts towards its 72 bytes, so later pieces
    // hold 71. A line of 150 bytes splits into 72, 71 and 7.
    size_t width = 72;
    while (line.size() - at > width) {
        out += line.substr(at, width) + "\r\n ";
        at += width;
        width = 71;
    }
    return out + line.substr(at) + "\r\n";
}

// A Class-Path entry is a relative URL.
std::string urlOf(const std::string& name) {
    // Works on bytes, so "my app.jar" becomes "my%20app.jar"; a bare space would split the
    // Class-Path entry in two. A '/' is escaped too, so this takes a file name, not a path.
    std::string out;
    for (unsigned char c : name) {
        if (isalnum(c) || strchr("-._~", c)) {
            out += (char)c;
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// What the launcher reads from the application jar besides Main-Class, as java -jar does: the
// user's jar keeps saying it through the manifest that stands in for its own.
std::string carriedAttributes(const char* jar) {
    const char* const names[] = {"Add-Opens", "Add-Exports", "Enable-Native-Access",
                                 "Launcher-Agent-Class"};
    std::string out;
    JarManifest manifest{};
    const char* why = nullptr;
    // A jar without a readable manifest simply carries nothing over. header copies each value into
    // out before the manifest is freed below.
    if (readJarManifest(jar, &manifest, &why))
        for (const char* name : names) {
            const char* value = jarManifestValue(&manifest, name);
            if (value)
                out += header(name, value);
        }
    freeJarManifest(&manifest);
    return out;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i]))
            return false;
    return true;
}
} // namespace

int checkMainClassName(const char* name) {
    // True while a segment still lacks its first character. In "com..Main" the second '.' meets
    // start still true and is refused, as is the digit in "com.1a".
    bool start = true;
    for (const char* p = name; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c == '.' && !start) {
            start = true;
            continue;
        }
        // Letters, digits, '_' and '$', and any non-ASCII letter as UTF-8 bytes.
        if (c >= 0x80 || isalpha(c) || c == '_' || c == '$' || (!start && isdigit(c))) {
            start = false;
            continue;
        }
        return kitError("--main-class \"%s\" is not a class name (such as com.acme.Main)", name);
    }
    // Catches the empty name and a trailing '.', as in "com.acme.", which the loop lets through.
    if (start)
        return kitError("--main-class \"%s\" is not a class name (such as com.acme.Main)", name);
    return 1;
}

int layOutMainClassJar(const KitOptions& o, const fs::path& lib, fs::path* appJar,
                       KitLayout* layout) {
    std::string own = std::string(o.name) + ".jar";
    std::string file = fs::path(o.jar).filename().string();
    // Without the rename, the manifest jar written below could overwrite the user's copy. With the
    // name Demo, demo.jar is laid out as Demo-app.jar, even where file names do tell case apart.
    if (sameIgnoringCase(file, own) || sameIgnoringCase(file, "jarhelper.jar"))
        file = std::string(o.name) + "-app.jar";
    *appJar = lib / file;
    std::error_code error;
    fs::create_directories(lib, error);
    // Sets error anew, so a lib directory that could not be created shows up here as a failed
    // copy.
    fs::copy_file(o.jar, *appJar, fs::copy_options::overwrite_existing, error);
    if (error)
        return kitError("cannot copy %s to %s: %s", o.jar, appJar->string().c_str(),
                        error.message().c_str());
    // Class-Path is resolved against the jar that holds it, and both jars lie in lib, so the bare
    // file name is enough. The empty line at the end closes the main section.
    std::string manifest = header("Manifest-Version", "1.0") +
                           header("Created-By", "launcher-kit") +
                           header("Main-Class", o.mainClass) + header("Class-Path", urlOf(file)) +
                           carriedAttributes(o.jar) + "\r\n";
    if (!writeFileBytes((lib / own).string(), storedZip("META-INF/MANIFEST.MF", manifest)))
        return kitError("cannot write %s", (lib / own).string().c_str());
    layout->copies.push_back({"lib/" + file, o.jar, "--jar"});
    layout->copies.push_back({"lib/" + own, "", "--main-class " + std::string(o.mainClass)});
    return 1;
}

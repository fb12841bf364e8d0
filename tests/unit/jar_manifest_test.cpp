/*
 * Tests how a jar's main manifest section is read, using zip files built byte by byte so that each
 * can be odd or damaged in one chosen way. zipOf and its helpers make the bytes, TempJar puts them
 * into a file for the length of a test, and readJarManifest either fills a JarManifest or says why
 * it cannot. Values are looked up while that manifest is alive, and it is freed at the end.
 * Separate tests cover offsets beyond 32 bits, files that cannot be read, and the splitting of
 * lists separated by spaces.
 */
#include "settings/jar_manifest.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {
// Zip fields are little-endian, so the low byte goes first; put32 and put64 keep that order by
// writing their low half first.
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
    // The negative window size asks for raw deflate data without zlib's header and checksum, which
    // is the form a zip entry holds. The zeroed stream makes zlib use its own allocator.
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives room enough for the worst case, so a single deflate call with Z_FINISH
    // completes the data. The surplus is cut off afterwards.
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

struct Entry {
    std::string name;
    std::string text;
    bool deflate;
};

// A zip with the entries, as jar tools write it; declaredSize overrides the manifest's size.
// shift is added to every offset, as if the zip started that many bytes into the file.
std::string zipOf(const std::vector<Entry>& entries, const std::string& comment = "",
                  int64_t declaredSize = -1, uint32_t shift = 0) {
    // Local headers with their data go into out while the matching directory records are collected
    // on the side, because a zip has its directory behind all the entries.
    std::string out, directory;
    for (const Entry& e : entries) {
        std::string data = e.deflate ? deflated(e.text) : e.text;
        // Anything from 0 up replaces the uncompressed size of each entry, in the local header and
        // in the directory alike. The compressed size written before it stays true, so the data
        // can still be located.
        uint32_t size = declaredSize >= 0 ? (uint32_t)declaredSize : (uint32_t)e.text.size();
        // Taken before the header is appended, so it is the offset at which this entry starts.
        uint32_t local = (uint32_t)out.size() + shift;
        put32(&out, 0x04034b50);
        put16(&out, 20);
        put16(&out, 0);
        put16(&out, e.deflate ? 8 : 0);
        put32(&out, 0);
        // The checksum is that of the unpacked text, also when the entry is deflated.
        put32(&out, (uint32_t)crc32(0, (const Bytef*)e.text.data(), (uInt)e.text.size()));
        put32(&out, (uint32_t)data.size());
        put32(&out, size);
        put16(&out, (uint32_t)e.name.size());
        put16(&out, 0);
        out += e.name + data;
        put32(&directory, 0x02014b50);
        put16(&directory, 20);
        put16(&directory, 20);
        put16(&directory, 0);
        put16(&directory, e.deflate ? 8 : 0);
        put32(&directory, 0);
        put32(&directory, (uint32_t)crc32(0, (const Bytef*)e.text.data(), (uInt)e.text.size()));
        put32(&directory, (uint32_t)data.size());
        put32(&directory, size);
        put16(&directory, (uint32_t)e.name.size());
        put16(&directory, 0);
        put16(&directory, 0);
        put16(&directory, 0);
        put16(&directory, 0);
        put32(&directory, 0);
        put32(&directory, local);
        directory += e.name;
    }
    // The end record names this offset, so it has to be taken before the directory is appended.
    uint32_t at = (uint32_t)out.size() + shift;
    out += directory;
    put32(&out, 0x06054b50);
    put16(&out, 0);
    put16(&out, 0);
    put16(&out, (uint32_t)entries.size());
    put16(&out, (uint32_t)entries.size());
    put32(&out, (uint32_t)directory.size());
    put32(&out, at);
    // The comment's length is the last field of the end record. It has 16 bits, so a comment can
    // have at most 65535 bytes.
    put16(&out, (uint32_t)comment.size());
    return out + comment;
}

// Owns a file with a random name, so that test runs side by side do not meet. It cannot be copied,
// since the first copy destroyed would delete the file under the other.
class TempJar {
  public:
    explicit TempJar(const std::string& bytes) {
        path = fs::temp_directory_path() /
               ("manifest-test-" + std::to_string(std::random_device{}()) + ".jar");
        // Binary, because text mode on Windows would widen each line feed to two bytes and shift
        // the offsets. The stream is a temporary and closes with this statement, so the file is
        // complete before it is read.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TempJar() {
        // The overload with an error code does not throw on a file system error, which matters in
        // a destructor.
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    TempJar(const TempJar&) = delete;
    TempJar& operator=(const TempJar&) = delete;
    fs::path path;
};

const char* const manifestEntry = "META-INF/MANIFEST.MF";

// A class name long enough to need continuation lines at 72 bytes.
const std::string longName = "com.example.a.very.long.package.name.that.goes.on.and.on."
                             "beyond.seventy.two.bytes.Main";
// The first line takes 72 bytes. Each further one starts with a blank, which counts towards the
// 72, so only 71 bytes of text follow it. "Main-Class: " with longName has 98 bytes and is split
// into 72 and 26.
std::string wrapped(const std::string& header) {
    std::string out;
    size_t at = 0, width = 72;
    while (at < header.size()) {
        if (at > 0)
            out += "\r\n ";
        out += header.substr(at, width);
        at += width;
        width = 71;
    }
    return out + "\r\n";
}

// The zip with a comment that holds a whole other zip naming forged.Main, its offsets counted
// from the file's start, and two bytes after that zip's end record: that record is not at the
// end, and its own comment (none) does not reach it.
std::string withForgedEnd(const std::string& zip) {
    // The forged zip will start where the real one ends, so its offsets are shifted by the real
    // one's size.
    std::string forged = zipOf({{manifestEntry, "Main-Class: forged.Main\r\n", false}}, "", -1,
                               (uint32_t)zip.size()) +
                         "!!";
    std::string out = zip;
    // The last two bytes of a zip without a comment are its comment length, 0 until now. They are
    // set to the size of what is appended, low byte first; a zip that already had a comment would
    // have its text overwritten instead.
    out[out.size() - 2] = (char)(forged.size() & 0xff);
    out[out.size() - 1] = (char)(forged.size() >> 8);
    return out + forged;
}

// The zip with a comment that holds an end record naming a directory that is not there.
std::string withStrayEnd(const std::string& zip) {
    std::string stray;
    put32(&stray, 0x06054b50);
    put16(&stray, 0);
    put16(&stray, 0);
    // Claims one entry in a directory of 10 bytes at offset 3. That lies within the first local
    // header, so no directory record can be found there.
    put16(&stray, 1);
    put16(&stray, 1);
    put32(&stray, 10);
    put32(&stray, 3);
    put16(&stray, 0);
    stray += "!!";
    std::string out = zip;
    // The record has 22 bytes and the two marks make 24, so one byte holds the length and the high
    // byte is 0.
    out[out.size() - 2] = (char)stray.size();
    out[out.size() - 1] = 0;
    return out + stray;
}

struct ReadCase {
    const char* title;
    // A std::string, since zip data contains NUL bytes that would end a C string.
    std::string bytes;
    int result;
    const char* why;                                         // when result is 0
    std::vector<std::pair<const char*, const char*>> values; // name as asked, value or null
};

class ReadManifestTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadManifestTest, ReadsTheMainSectionOrSaysWhyNot) {
    const ReadCase& c = GetParam();
    TempJar jar(c.bytes);
    JarManifest manifest{};
    // Looked at only when the read is expected to fail.
    const char* why = nullptr;
    EXPECT_EQ(readJarManifest(jar.path.string().c_str(), &manifest, &why), c.result) << c.title;
    if (c.result == 0) {
        EXPECT_STREQ(why, c.why) << c.title;
    }
    for (const auto& v : c.values) {
        const char* value = jarManifestValue(&manifest, v.first);
        // Null means that the manifest has no such attribute and differs from an empty value:
        // "X-Empty:" has to give "", not null.
        if (v.second) {
            EXPECT_STREQ(value, v.second) << c.title << ": " << v.first;
        } else {
            EXPECT_EQ(value, nullptr) << c.title << ": " << v.first;
        }
    }
    // Runs for refused jars too, so freeing has to work on a manifest that was never filled.
    freeJarManifest(&manifest);
}

// The blank line ends the main section. Add-Exports stands behind it, in the section of one entry,
// and must not be found.
const std::string typical = "Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n"
                            "Add-Opens: java.base/java.lang java.desktop/sun.awt\r\n"
                            "Created-By: test\r\n\r\nName: app/Main.class\r\nAdd-Exports: x/y\r\n";

// The script in front of one zip is 17 bytes long, so each offset in that zip is 17 too small for
// the file. The cut-off case joins the first 40 bytes to the 22 of the end record, whose directory
// then lies beyond the file's 62 bytes. The text with NULs is given with its length, 15, or it
// would end at the first one. Its expected value is written as two literals because the b would
// otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Jars, ReadManifestTest,
    ::testing::Values(
        ReadCase{"stored, CR LF, names in any case",
                 zipOf({{"app/Main.class", "x", false}, {manifestEntry, typical, false}}),
                 1,
                 nullptr,
                 {{"main-class", "app.Main"},
                  {"ADD-OPENS", "java.base/java.lang java.desktop/sun.awt"},
                  {"Add-Exports", nullptr}, // only in an entry's section
                  {"Launcher-Agent-Class", nullptr}}},
        ReadCase{"deflated, LF, continuation lines",
                 zipOf({{manifestEntry,
                         "Manifest-Version: 1.0\n" + wrapped("Main-Class: " + longName), true}}),
                 1,
                 nullptr,
                 {{"Main-Class", longName.c_str()}}},
        ReadCase{"CR alone ends lines; a name given twice keeps its last value",
                 zipOf({{manifestEntry, "Main-Class: a.A\rX-Y: 1\rmain-class: b.B\r", true}}),
                 1,
                 nullptr,
                 {{"Main-Class", "b.B"}, {"x-y", "1"}}},
        ReadCase{"a zip comment after the end",
                 zipOf({{manifestEntry, "Main-Class: c.C\r\n", false}}, std::string(300, 'z')),
                 1,
                 nullptr,
                 {{"Main-Class", "c.C"}}},
        ReadCase{"the manifest's entry name in another case: java calls the jar corrupt",
                 zipOf({{"meta-inf/manifest.mf", "Main-Class: c.C\r\n", false}}),
                 0,
                 "its manifest is not named META-INF/MANIFEST.MF in capitals",
                 {}},
        ReadCase{"an end record in the comment whose directory looks sound counts, as in java",
                 withForgedEnd(zipOf({{manifestEntry, "Main-Class: real.Main\r\n", false}})),
                 1,
                 nullptr,
                 {{"Main-Class", "forged.Main"}}},
        ReadCase{"a stray end record in the comment is passed over",
                 withStrayEnd(zipOf({{manifestEntry, "Main-Class: real.Main\r\n", false}})),
                 1,
                 nullptr,
                 {{"Main-Class", "real.Main"}}},
        ReadCase{"bytes in front of the zip (offsets count from the zip's start)",
                 "#!/bin/sh\nexit 0\n" + zipOf({{manifestEntry, "Main-Class: d.D\r\n", true}}),
                 1,
                 nullptr,
                 {{"Main-Class", "d.D"}}},
        ReadCase{"lines without a name are skipped; an empty value is kept",
                 zipOf({{manifestEntry, "no colon here\r\n: nameless\r\nX-Empty:\r\n", false}}),
                 1,
                 nullptr,
                 {{"X-Empty", ""}, {"no colon here", nullptr}}},
        ReadCase{"two manifests: the last counts, as in java.util.zip",
                 zipOf({{manifestEntry, "Main-Class: first.Main\r\n", false},
                        {manifestEntry, "Main-Class: last.Main\r\n", true}}),
                 1,
                 nullptr,
                 {{"Main-Class", "last.Main"}}},
        ReadCase{"a last line without its line end is not read",
                 zipOf({{manifestEntry, "A: 1\r\nB: 2\r\n more\r\nC: 3", false},
                        {"x/Other.class", "x", false}}),
                 1,
                 nullptr,
                 {{"A", "1"}, {"B", "2more"}, {"C", nullptr}}},
        ReadCase{"a last line without its line end that continues a header: java calls it corrupt",
                 zipOf({{manifestEntry, "A: 1\r\nC: 3\r\n and", true}}),
                 0,
                 "its manifest ends within a continued header line",
                 {}},
        ReadCase{"a NUL in a value reads as 0x01; a name with a NUL is skipped",
                 zipOf({{manifestEntry, std::string("V: a\0b\r\nN\0: x\r\n", 15), false}}),
                 1,
                 nullptr,
                 {{"V", "a\x01"
                        "b"},
                  {"N", nullptr}}},
        ReadCase{"no manifest: readable, no attributes",
                 zipOf({{"a.txt", "Main-Class: not.This\r\n", false}}),
                 1,
                 nullptr,
                 {{"Main-Class", nullptr}}},
        ReadCase{"not a zip", std::string(100, 'x'), 0, "it is not a jar (zip) file", {}},
        ReadCase{"shorter than an end record", "PK", 0, "it is not a jar (zip) file", {}},
        ReadCase{"directory cut off",
                 zipOf({{manifestEntry, typical, false}}).substr(0, 40) +
                     zipOf({{manifestEntry, typical, false}})
                         .substr(zipOf({{manifestEntry, typical, false}}).size() - 22),
                 0,
                 "its zip directory is damaged",
                 {}},
        ReadCase{"a manifest larger than 4 MiB",
                 zipOf({{manifestEntry, typical, false}}, "", 5 * 1024 * 1024),
                 0,
                 "its manifest entry is damaged",
                 {}},
        ReadCase{"deflated data longer than its declared size",
                 zipOf({{manifestEntry, typical, true}}, "", (int64_t)typical.size() - 5),
                 0,
                 "its manifest cannot be unpacked",
                 {}},
        ReadCase{"deflated data that does not match its size",
                 zipOf({{manifestEntry, typical, true}}, "", (int64_t)typical.size() + 5),
                 0,
                 "its manifest cannot be unpacked",
                 {}}));

void put64(std::string* b, uint64_t v) {
    put32(b, (uint32_t)v);
    put32(b, (uint32_t)(v >> 32));
}

// A jar whose manifest starts at the offset, after a hole (a sparse file where the file system
// has them, so that it costs no disk and no time). With zip64 its directory gives the offset
// in the zip64 extra field, and the end records are zip64's.
void writeLargeJar(const fs::path& path, uint64_t offset, bool zip64) {
    const std::string text = "Manifest-Version: 1.0\r\nMain-Class: large.Main\r\n\r\n";
    const std::string name = manifestEntry;
    uint32_t crc = (uint32_t)crc32(0, (const Bytef*)text.data(), (uInt)text.size());
    // Holds everything from the offset onwards, so positions in the file are the offset plus a
    // position in tail.
    std::string tail;
    put32(&tail, 0x04034b50);
    put16(&tail, zip64 ? 45 : 20);
    put16(&tail, 0);
    put16(&tail, 0);
    put32(&tail, 0);
    put32(&tail, crc);
    put32(&tail, (uint32_t)text.size());
    put32(&tail, (uint32_t)text.size());
    put16(&tail, (uint32_t)name.size());
    put16(&tail, 0);
    tail += name + text;
    uint64_t directory = offset + tail.size();
    std::string central;
    put32(&central, 0x02014b50);
    put16(&central, zip64 ? 45 : 20);
    put16(&central, zip64 ? 45 : 20);
    put16(&central, 0);
    put16(&central, 0);
    put32(&central, 0);
    put32(&central, crc);
    put32(&central, (uint32_t)text.size());
    put32(&central, (uint32_t)text.size());
    put16(&central, (uint32_t)name.size());
    // The extra field takes 12 bytes: a tag and a length of two bytes each, then the 64-bit
    // offset.
    put16(&central, zip64 ? 12 : 0);
    put16(&central, 0);
    put16(&central, 0);
    put16(&central, 0);
    put32(&central, 0);
    // All bits set tells the reader to take the offset from the extra field. The sizes fit into 32
    // bits and stay where they are, so the extra field holds the offset alone.
    put32(&central, zip64 ? 0xFFFFFFFF : (uint32_t)offset);
    central += name;
    if (zip64) {
        put16(&central, 1);
        put16(&central, 8);
        put64(&central, offset);
    }
    tail += central;
    if (zip64) {
        // The position of the zip64 end record, noted before it is written because the locator
        // behind it has to point back to it.
        uint64_t record = offset + tail.size();
        put32(&tail, 0x06064b50);
        // The length of what follows in this record: 2 + 2 + 4 + 4 + 4 * 8 = 44 bytes.
        put64(&tail, 44);
        put16(&tail, 45);
        put16(&tail, 45);
        put32(&tail, 0);
        put32(&tail, 0);
        put64(&tail, 1);
        put64(&tail, 1);
        put64(&tail, central.size());
        put64(&tail, directory);
        put32(&tail, 0x07064b50);
        put32(&tail, 0);
        put64(&tail, record);
        put32(&tail, 1);
    }
    put32(&tail, 0x06054b50);
    put16(&tail, 0);
    put16(&tail, 0);
    // The ordinary end record is still written last, but with all bits set in these fields, which
    // sends the reader to the zip64 record for the true values.
    put16(&tail, zip64 ? 0xFFFF : 1);
    put16(&tail, zip64 ? 0xFFFF : 1);
    put32(&tail, zip64 ? 0xFFFFFFFF : (uint32_t)central.size());
    put32(&tail, zip64 ? 0xFFFFFFFF : (uint32_t)directory);
    put16(&tail, 0);
    std::ofstream out(path, std::ios::binary);
    // Seeking beyond the end of the new, empty file and writing there leaves the hole, which reads
    // as zeros.
    out.seekp((std::streamoff)offset);
    out.write(tail.data(), (std::streamsize)tail.size());
}

// Past 2 GiB a 32-bit seek (the C runtime's fseek on Windows) goes wrong; past 4 GiB only
// zip64 can name the offset.
TEST(ReadManifest, ReadsAManifestPastTwoAndFourGiB) {
    // 3 GiB is 3221225472, too large for a signed 32-bit offset but not for an unsigned one, so
    // the plain format can still name it. 5 GiB exceeds both and needs zip64. The shifts are done
    // in 64 bits because these values would overflow an int.
    const struct {
        uint64_t offset;
        bool zip64;
    } cases[] = {{3ull << 30, false}, {5ull << 30, true}};
    for (const auto& c : cases) {
        // Created empty just to have a name and to be removed at the end of the round;
        // writeLargeJar then writes it anew.
        TempJar jar("");
        writeLargeJar(jar.path, c.offset, c.zip64);
        // Makes sure that the file really reaches past the offset before anything is concluded
        // from reading it.
        ASSERT_GT(fs::file_size(jar.path), c.offset);
        JarManifest manifest{};
        const char* why = nullptr;
        EXPECT_EQ(readJarManifest(jar.path.string().c_str(), &manifest, &why), 1)
            << c.offset << ": " << (why ? why : "");
        EXPECT_STREQ(jarManifestValue(&manifest, "Main-Class"), "large.Main") << c.offset;
        freeJarManifest(&manifest);
    }
}

TEST(ReadManifest, AMissingFileCannotBeRead) {
    JarManifest manifest{};
    const char* why = nullptr;
    EXPECT_EQ(readJarManifest((fs::temp_directory_path() / "no-such-jar-here.jar").string().c_str(),
                              &manifest, &why),
              0);
    EXPECT_STREQ(why, "it cannot be read");
    // A directory exists but cannot be read as a file, and has to give the same reason as a
    // missing one, whether opening it fails or only reading from it.
    EXPECT_EQ(readJarManifest(fs::temp_directory_path().string().c_str(), &manifest, &why), 0);
    EXPECT_STREQ(why, "it cannot be read");
    freeJarManifest(&manifest);
}

struct SplitCase {
    const char* value;
    std::vector<std::string> entries;
};

class SplitListTest : public ::testing::TestWithParam<SplitCase> {};

// Null, the empty text and blanks alone all succeed and leave the list empty, so an absent
// attribute needs no check by the caller. Several spaces in a row separate like one and give no
// empty entries.
TEST_P(SplitListTest, SplitsAtSpaces) {
    StringList list{};
    ASSERT_EQ(splitManifestList(GetParam().value, &list), 1);
    // For an empty list both ends of the range are equal, even if items is null, and got stays
    // empty.
    std::vector<std::string> got(list.items, list.items + list.count);
    EXPECT_EQ(got, GetParam().entries) << GetParam().value;
    strListFree(&list.count, &list.items);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SplitListTest,
    ::testing::Values(SplitCase{"lib/a.jar lib/b.jar", {"lib/a.jar", "lib/b.jar"}},
                      SplitCase{"  a.jar   b.jar  ", {"a.jar", "b.jar"}},
                      SplitCase{"single.jar", {"single.jar"}}, SplitCase{"", {}},
                      SplitCase{"   ", {}}, SplitCase{nullptr, {}}));
} // namespace

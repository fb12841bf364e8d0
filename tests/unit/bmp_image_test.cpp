/*
 * Builds BMP files in memory, decodes them with decodeBmp and compares the pixels with colours
 * worked out from their coordinates. A BmpSpec drives both sides: makeBmp turns it into bytes and
 * expectedAt predicts the pixels, with colorAt as the shared source of colours. The refusal cases
 * start from one good file, damage it through a small function and check the reported reason, the
 * cleared image and the separate verdict of checkBmpLayout. The last two tests cut good files at
 * successive lengths and shrink the count of used palette colours.
 */
#include "platform/bmp_image.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct BmpSpec {
    const char* name;
    int32_t width;
    int32_t height; // negative: rows stored top-down
    uint16_t bits;
    uint32_t headerSize;  // 12 (core), 40 or 124
    uint32_t compression; // 0 or 3 (bit fields, 32 bits only)
};

// The colour the test puts at (x, y), counted from the top row.
uint32_t colorAt(int x, int y) {
    // Packs red, green and blue from the high byte down, with the top byte zero: (1, 0) gives red
    // 50, green 20, blue 0x5A, so 0x32145A. The red byte wraps and repeats after 32 columns, so a
    // palette test can tell indices apart only below 32.
    return (uint32_t)((x * 40 + 10) & 0xFF) << 16 | (uint32_t)((y * 60 + 20) & 0xFF) << 8 | 0x5A;
}

// Writes the low byte first, as BMP fields are stored. The vector must already reach past the
// field, because operator[] does not grow it.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = (uint8_t)v;
    out[at + 1] = (uint8_t)(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}

// A BMP file as a writer lays it out. Palette forms use a palette of (x + y) colours so that
// each pixel's index can be told from its colour.
std::vector<uint8_t> makeBmp(const BmpSpec& spec) {
    int rows = spec.height < 0 ? -spec.height : spec.height;
    bool core = spec.headerSize == 12;
    // With a 40-byte header the three colour masks are an extra 12 bytes after it. The 124-byte
    // header has room for them inside itself, so nothing is added there.
    size_t masks = spec.compression == 3 && spec.headerSize == 40 ? 12 : 0;
    // Palette forms carry the full table of 2^bits entries, 256 for 8 bits. With 24 or 32 bits it
    // is zero, which also skips the palette loop below.
    size_t paletteCount = spec.bits <= 8 ? (size_t)1 << spec.bits : 0;
    size_t entry = core ? 3 : 4;
    size_t offset = 14 + spec.headerSize + masks + paletteCount * entry;
    // Rows are rounded up to whole 4-byte units. Five pixels of 24 bits are 120 bits: (120 + 31) /
    // 32 = 4 units, so 16 bytes for 15 bytes of colour.
    size_t stride = ((size_t)spec.width * spec.bits + 31) / 32 * 4;
    // The zero fill supplies the padding and the header fields not written below. It also matters
    // for palette pixels, which are ORed into their bytes.
    std::vector<uint8_t> out(offset + stride * rows, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, (uint32_t)out.size());
    put32(out, 10, (uint32_t)offset);
    put32(out, 14, spec.headerSize);
    if (core) {
        // The core header has 16-bit sizes and gets the plain row count, so a top-down spec needs
        // one of the longer headers.
        put16(out, 18, (uint32_t)spec.width);
        put16(out, 20, (uint32_t)rows);
        put16(out, 22, 1);
        put16(out, 24, spec.bits);
    } else {
        put32(out, 18, (uint32_t)spec.width);
        put32(out, 22, (uint32_t)spec.height);
        put16(out, 26, 1);
        put16(out, 28, spec.bits);
        put32(out, 30, spec.compression);
        // The masks land at 54, which is 14 + 40, for both longer headers: just behind the short
        // one and inside the long one.
        if (spec.compression == 3) {
            put32(out, 54, 0xFF0000);
            put32(out, 58, 0xFF00);
            put32(out, 62, 0xFF);
        }
    }
    // Entry i gets the colour of column i in row 0. The fourth byte of a four-byte entry stays
    // zero.
    for (size_t i = 0; i < paletteCount; i++) {
        uint32_t color = colorAt((int)i, 0);
        size_t at = 14 + spec.headerSize + masks + i * entry;
        out[at] = (uint8_t)color;
        out[at + 1] = (uint8_t)(color >> 8);
        out[at + 2] = (uint8_t)(color >> 16);
    }
    for (int y = 0; y < rows; y++) {
        // In a bottom-up file the top row is stored last: with 3 rows, y = 0 goes to stored row 2.
        int stored = spec.height < 0 ? y : rows - 1 - y;
        uint8_t* row = out.data() + offset + stride * stored;
        for (int x = 0; x < spec.width; x++) {
            if (spec.bits >= 24) {
                uint32_t c = colorAt(x, y);
                uint8_t* p = row + x * (spec.bits / 8);
                p[0] = (uint8_t)c;
                p[1] = (uint8_t)(c >> 8);
                p[2] = (uint8_t)(c >> 16);
                // The fourth byte is set although expectedAt returns colours with a zero top byte,
                // so the 32-bit cases also prove that the decoder does not pass this byte on.
                if (spec.bits == 32)
                    p[3] = 0xFF;
            } else {
                unsigned index = (unsigned)(x + y) % paletteCount;
                size_t bit = (size_t)x * spec.bits;
                // The leftmost pixel takes the highest bits of a byte. With 4 bits, x = 0 is
                // shifted by 4 and x = 1 by 0; with 1 bit, x = 9 lands in byte 1, shifted by 6.
                row[bit / 8] |= (uint8_t)(index << (8 - spec.bits - bit % 8));
            }
        }
    }
    return out;
}

uint32_t expectedAt(const BmpSpec& spec, int x, int y) {
    if (spec.bits >= 24)
        return colorAt(x, y);
    // The same index makeBmp stores, looked up in row 0 because the palette was filled from there.
    // With 1 bit, (2, 1) gives index 1 and so colorAt(1, 0).
    return colorAt((x + y) % (1 << spec.bits), 0);
}

class BmpDecodeGood : public testing::TestWithParam<BmpSpec> {};

TEST_P(BmpDecodeGood, DecodesEveryPixelTopRowFirst) {
    const BmpSpec& spec = GetParam();
    std::vector<uint8_t> file = makeBmp(spec);
    BmpImage image{};
    // Starts non-null so that the null check after decoding proves that success resets the reason.
    const char* why = "unset";
    ASSERT_EQ(decodeBmp(file.data(), file.size(), &image, &why), 1) << why;
    EXPECT_EQ(why, nullptr);
    int rows = spec.height < 0 ? -spec.height : spec.height;
    ASSERT_EQ(image.width, spec.width);
    ASSERT_EQ(image.height, rows);
    // Decoded rows lie back to back without the file's padding, so the index is y * width + x. The
    // size assertions above must hold first, or this would read outside the pixels.
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < spec.width; x++)
            ASSERT_EQ(image.pixels[y * spec.width + x], expectedAt(spec, x, y))
                << "pixel " << x << "," << y;
    freeBmpImage(&image);
    EXPECT_EQ(image.pixels, nullptr);
}

// Odd widths, so that rows carry padding; both row orders.
INSTANTIATE_TEST_SUITE_P(
    Forms, BmpDecodeGood,
    testing::Values(
        BmpSpec{"rgb24_bottom_up", 5, 3, 24, 40, 0}, BmpSpec{"rgb24_top_down", 5, -3, 24, 40, 0},
        BmpSpec{"rgb32", 3, 4, 32, 40, 0}, BmpSpec{"rgb32_top_down", 3, -2, 32, 40, 0},
        BmpSpec{"rgb32_bitfields", 3, 2, 32, 40, 3}, BmpSpec{"rgb32_v5_header", 2, 2, 32, 124, 3},
        BmpSpec{"palette8", 7, 3, 8, 40, 0}, BmpSpec{"palette8_top_down", 7, -3, 8, 40, 0},
        BmpSpec{"palette4", 5, 2, 4, 40, 0}, BmpSpec{"palette1", 11, 3, 1, 40, 0},
        BmpSpec{"core_header_rgb24", 3, 2, 24, 12, 0},
        BmpSpec{"core_header_palette8", 3, 2, 8, 12, 0}),
    [](const testing::TestParamInfo<BmpSpec>& info) { return std::string(info.param.name); });

// breakIt is a plain function pointer, so the lambdas in the case list must not capture anything.
struct BrokenCase {
    const char* name;
    // Changes a good 24-bit 4x3 file into the broken one.
    void (*breakIt)(std::vector<uint8_t>& file);
    // Only the form is unsupported: every size still fits the data.
    bool layoutSound = false;
};

class BmpDecodeBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(BmpDecodeBroken, RefusesWithAReason) {
    // The good file is 90 bytes: 54 of headers and 3 rows of 12 bytes. These rows have no padding,
    // so dropping the last two bytes loses real pixel data.
    std::vector<uint8_t> file = makeBmp(BmpSpec{"base", 4, 3, 24, 40, 0});
    GetParam().breakIt(file);
    // The width starts at 1 so that the check for 0 below shows that a refusal clears it.
    BmpImage image{1, 1, nullptr};
    const char* why = nullptr;
    EXPECT_EQ(decodeBmp(file.data(), file.size(), &image, &why), 0);
    ASSERT_NE(why, nullptr);
    EXPECT_GT(strlen(why), 0u);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    const char* layoutWhy = nullptr;
    // Judges the same bytes by their sizes alone. For "sixteen_bits" a row needs 8 bytes and 3
    // rows fit the 36 present, so the layout passes although decodeBmp refuses the form.
    EXPECT_EQ(checkBmpLayout(file.data(), file.size(), &layoutWhy), GetParam().layoutSound ? 1 : 0);
    EXPECT_EQ(layoutWhy == nullptr, GetParam().layoutSound);
}

// The numbers are byte offsets in the file: 10 pixel offset, 14 header size, 18 width, 22 height,
// 28 bits, 30 compression, 34 image size, 46 colours used, 54 the first mask. "palette_cut" grows
// the file from 90 to 300 bytes, yet 256 entries of 4 bytes end at 1078. "header_size_past_end"
// claims a header up to byte 138 in a file of 60. The two rle8 cases differ in the sizes at 34 and
// 46, and the one that states them has a sound layout.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpDecodeBroken,
    testing::Values(
        BrokenCase{"empty", [](std::vector<uint8_t>& f) { f.clear(); }},
        BrokenCase{"file_header_only", [](std::vector<uint8_t>& f) { f.resize(14); }},
        BrokenCase{"wrong_signature", [](std::vector<uint8_t>& f) { f[1] = 'X'; }},
        BrokenCase{"text_file", [](std::vector<uint8_t>& f) { f.assign(200, 'a'); }},
        BrokenCase{"unknown_header_size", [](std::vector<uint8_t>& f) { put32(f, 14, 20); }},
        BrokenCase{"header_size_past_end", [](std::vector<uint8_t>& f) { put32(f, 14, 124); f.resize(60); }},
        BrokenCase{"zero_width", [](std::vector<uint8_t>& f) { put32(f, 18, 0); }},
        BrokenCase{"negative_width", [](std::vector<uint8_t>& f) { put32(f, 18, (uint32_t)-4); }},
        BrokenCase{"zero_height", [](std::vector<uint8_t>& f) { put32(f, 22, 0); }},
        BrokenCase{"huge_width", [](std::vector<uint8_t>& f) { put32(f, 18, 0x7FFFFFFF); }},
        BrokenCase{"huge_height", [](std::vector<uint8_t>& f) { put32(f, 22, 100000); }},
        BrokenCase{"most_negative_height", [](std::vector<uint8_t>& f) { put32(f, 22, 0x80000000u); }},
        BrokenCase{"large_but_allowed_size_without_data",
                   [](std::vector<uint8_t>& f) { put32(f, 18, 16384); put32(f, 22, 16384); }},
        BrokenCase{"sixteen_bits", [](std::vector<uint8_t>& f) { put16(f, 28, 16); }, true},
        BrokenCase{"zero_bits", [](std::vector<uint8_t>& f) { put16(f, 28, 0); }},
        BrokenCase{"rle8_compression", [](std::vector<uint8_t>& f) { put16(f, 28, 8); put32(f, 30, 1); }},
        BrokenCase{"rle8_with_its_size",
                   [](std::vector<uint8_t>& f) { put16(f, 28, 8); put32(f, 30, 1); put32(f, 34, 10); put32(f, 46, 1); },
                   true},
        BrokenCase{"bitfields_on_24_bits", [](std::vector<uint8_t>& f) { put32(f, 30, 3); }},
        BrokenCase{"odd_bitfield_masks",
                   [](std::vector<uint8_t>& f) { put16(f, 28, 32); put32(f, 30, 3); put32(f, 54, 0xF800); }},
        BrokenCase{"pixel_data_cut", [](std::vector<uint8_t>& f) { f.pop_back(); f.pop_back(); }},
        BrokenCase{"pixel_offset_past_end", [](std::vector<uint8_t>& f) { put32(f, 10, (uint32_t)f.size() + 1); }},
        BrokenCase{"pixel_offset_max", [](std::vector<uint8_t>& f) { put32(f, 10, 0xFFFFFFFFu); }},
        BrokenCase{"pixel_offset_inside_header", [](std::vector<uint8_t>& f) { put32(f, 10, 20); }},
        BrokenCase{"palette_cut",
                   [](std::vector<uint8_t>& f) { put16(f, 28, 8); put32(f, 46, 256); f.resize(300); }}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// Whatever a file is cut to, decoding either refuses it or succeeds; never reads past the end
// (the sanitizer build checks that).
TEST(BmpDecode, EveryTruncationIsRefused) {
    for (BmpSpec spec : {BmpSpec{"rgb24", 5, 3, 24, 40, 0}, BmpSpec{"palette8", 3, -2, 8, 40, 0},
                         BmpSpec{"core", 3, 2, 24, 12, 0}}) {
        std::vector<uint8_t> file = makeBmp(spec);
        for (size_t size = 0; size < file.size(); size++) {
            // A copy of exactly the cut length, so that a read past the cut leaves the allocation
            // and the sanitizer can see it.
            std::vector<uint8_t> cut(file.begin(), file.begin() + size);
            BmpImage image{};
            const char* why = nullptr;
            // The empty cut is passed as a null pointer with size 0. A success is accepted for at
            // most 3 missing bytes, the widest padding here: the "core" rows hold 9 bytes of
            // colour in 12, the other two specs pad by 1.
            int ok = decodeBmp(cut.empty() ? nullptr : cut.data(), cut.size(), &image, &why);
            // Only the last row's padding may be missing.
            if (ok)
                EXPECT_GE(size, file.size() - 3) << spec.name;
            else
                EXPECT_NE(why, nullptr);
            // Runs after a refusal too, so freeBmpImage has to accept an image without pixels.
            freeBmpImage(&image);
        }
    }
}

TEST(BmpDecode, PaletteIndexBeyondColorsUsedIsBlack) {
    std::vector<uint8_t> file = makeBmp(BmpSpec{"palette8", 4, 1, 8, 40, 0});
    // The pixel offset stays as it was, so the pixels are still found behind all 256 entries. In
    // this single row pixel x holds index x, so 0 and 1 are in range while 2 and 3 are not.
    put32(file, 46, 2); // only two colours used, the file still carries 256
    BmpImage image{};
    const char* why = nullptr;
    ASSERT_EQ(decodeBmp(file.data(), file.size(), &image, &why), 1) << why;
    EXPECT_EQ(image.pixels[1], colorAt(1, 0));
    EXPECT_EQ(image.pixels[2], 0u);
    EXPECT_EQ(image.pixels[3], 0u);
    freeBmpImage(&image);
}
} // namespace

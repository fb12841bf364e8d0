#include "platform/png_image.h"
#include "platform/raw_inflate.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {
void put32be(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32be(out, (uint32_t)data.size());
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32be(out, (uint32_t)crc32(0, body.data(), (uInt)body.size()));
}

// The colour the test puts at (x, y), with alpha: transparent border, opaque inside.
uint32_t argbAt(int x, int y, int width, int height) {
    bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
    uint32_t alpha = border ? 0x00 : (x == 1 ? 0x80 : 0xFF);
    return alpha << 24 | (uint32_t)(x * 30 & 0xFF) << 16 | (uint32_t)(y * 50 & 0xFF) << 8 | 0x33;
}

// A PNG as an encoder writes it: colour type 6 (RGBA) or 2 (RGB), 8 bits, no filtering.
// declaredWidth/Height (when not 0) go into the header in place of the real ones.
std::vector<uint8_t> makePng(int width, int height, bool alpha, uint32_t declaredWidth = 0,
                             uint32_t declaredHeight = 0) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put32be(header, declaredWidth ? declaredWidth : (uint32_t)width);
    put32be(header, declaredHeight ? declaredHeight : (uint32_t)height);
    header.insert(header.end(), {8, (uint8_t)(alpha ? 6 : 2), 0, 0, 0});
    chunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; y++) {
        raw.push_back(0);
        for (int x = 0; x < width; x++) {
            uint32_t c = argbAt(x, y, width, height);
            raw.insert(raw.end(), {(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c});
            if (alpha)
                raw.push_back((uint8_t)(c >> 24));
        }
    }
    uLongf packedSize = compressBound((uLong)raw.size());
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), (uLong)raw.size());
    packed.resize(packedSize);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

TEST(PngImage, DecodesColoursAndAlpha) {
    for (bool alpha : {true, false}) {
        std::vector<uint8_t> file = makePng(7, 5, alpha);
        BmpImage image{};
        const char* why = nullptr;
        ASSERT_EQ(decodePng(file.data(), file.size(), &image, &why), 1) << why;
        ASSERT_EQ(image.width, 7);
        ASSERT_EQ(image.height, 5);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++) {
                uint32_t want = argbAt(x, y, 7, 5);
                if (!alpha)
                    want |= 0xFF000000u;
                EXPECT_EQ(image.pixels[y * 7 + x], want) << x << "," << y << " alpha " << alpha;
            }
        freeBmpImage(&image);
    }
}

TEST(PngImage, EmptyDataChunksAddNothing) {
    // An encoder may write an empty IDAT before the data: the image is the same.
    std::vector<uint8_t> file = makePng(7, 5, true);
    std::vector<uint8_t> withEmpty = file;
    std::vector<uint8_t> empty;
    chunk(empty, "IDAT", {});
    withEmpty.insert(withEmpty.begin() + 33, empty.begin(), empty.end());
    BmpImage a{}, b{};
    const char* why = nullptr;
    ASSERT_EQ(decodePng(file.data(), file.size(), &a, &why), 1) << why;
    ASSERT_EQ(decodePng(withEmpty.data(), withEmpty.size(), &b, &why), 1) << why;
    EXPECT_EQ(std::vector<uint32_t>(a.pixels, a.pixels + 35),
              std::vector<uint32_t>(b.pixels, b.pixels + 35));
    freeBmpImage(&a);
    freeBmpImage(&b);
}

struct BadPng {
    const char* name;
    std::vector<uint8_t> file;
    const char* why;
};

std::vector<BadPng> badPngs() {
    std::vector<uint8_t> good = makePng(40, 30, true);
    std::vector<uint8_t> cut(good.begin(), good.begin() + (long)good.size() / 2);
    std::vector<uint8_t> bmp = {'B', 'M', 0x3e, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
    std::vector<uint8_t> damaged = good;
    // The middle of the packed pixels.
    for (size_t i = 60; i < 70; i++)
        damaged[i] ^= 0xA5;
    // A chunk that declares 2 GiB in a file of a few hundred bytes.
    std::vector<uint8_t> claims = good;
    claims.insert(claims.begin() + 33, {0x7f, 0xff, 0xff, 0xf0, 't', 'E', 'X', 't', 'a', 'b'});
    // An empty IDAT cut before its checksum.
    std::vector<uint8_t> cutEmpty(good.begin(), good.begin() + 33);
    cutEmpty.insert(cutEmpty.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0, 0});
    return {
        {"cut in the middle", cut, "the PNG file is damaged or cut short"},
        {"a chunk longer than the file", claims, "the PNG file is damaged or cut short"},
        {"an empty data chunk cut short", cutEmpty, "the PNG file is damaged or cut short"},
        {"signature alone", std::vector<uint8_t>(good.begin(), good.begin() + 8),
         "the PNG file's header is damaged"},
        {"a BMP", bmp, "not a PNG file"},
        {"empty", {}, "not a PNG file"},
        {"a huge declared size", makePng(2, 2, true, 16384, 16384),
         "the PNG's declared size is too large for a splash"},
        {"more pixels than a splash needs", makePng(2, 2, true, 4097, 4096),
         "the PNG's declared size is too large for a splash"},
        {"wider than any window", makePng(2, 2, true, 100000, 1),
         "the PNG's declared size is too large for a splash"},
        {"damaged pixel data", damaged, "the PNG file is damaged or cut short"},
    };
}

TEST(PngImage, RefusesWhatIsNotASoundPng) {
    for (const BadPng& c : badPngs()) {
        BmpImage image{};
        image.width = 99;
        const char* why = nullptr;
        EXPECT_EQ(decodePng(c.file.empty() ? nullptr : c.file.data(), c.file.size(), &image, &why),
                  0)
            << c.name;
        EXPECT_STREQ(why, c.why) << c.name;
        EXPECT_EQ(image.pixels, nullptr) << c.name;
        EXPECT_EQ(image.width, 0) << c.name;
    }
}

std::vector<uint8_t> deflateRaw(const std::string& text) {
    z_stream s{};
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&s, (uLong)text.size()));
    s.next_in = (Bytef*)text.data();
    s.avail_in = (uInt)text.size();
    s.next_out = out.data();
    s.avail_out = (uInt)out.size();
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

TEST(RawInflate, UnpacksWhatZlibPacksAndRefusesMore) {
    // Short texts get fixed codes, long ones dynamic codes.
    for (size_t length : {0, 1, 10, 172, 5000, 300000}) {
        std::string text;
        for (size_t i = 0; i < length; i++)
            text += "Main-Class: a.B\r\nX-"[i % 19] + (char)(i % 7);
        std::vector<uint8_t> packed = deflateRaw(text);
        std::vector<uint8_t> out(length + 1);
        EXPECT_EQ(inflateRaw(packed.data(), packed.size(), out.data(), out.size()), (int64_t)length)
            << length;
        EXPECT_EQ(std::string(out.begin(), out.begin() + (long)length), text) << length;
        if (length > 1) {
            // Room for less than all: refused, never written past the end.
            EXPECT_EQ(inflateRaw(packed.data(), packed.size(), out.data(), length - 1), -1);
            // Cut data unpacks to less.
            EXPECT_NE(inflateRaw(packed.data(), packed.size() / 2, out.data(), out.size()),
                      (int64_t)length)
                << length;
        }
    }
}
} // namespace

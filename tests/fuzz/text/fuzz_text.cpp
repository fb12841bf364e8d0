// UTF-8 <-> UTF-16 text conversion against a model of the Unicode rules: each maximal
// ill-formed subpart of UTF-8 becomes one U+FFFD, each unpaired surrogate one U+FFFD, and
// well-formed text survives the round trip unchanged.
#include "platform/platform.h"

#include "../common/fuzz_support.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
typedef std::u16string Units;

// The well-formed byte sequences (Unicode table 3-7): the lead byte's length and the range of
// the second byte; every later byte lies in 80..BF.
struct LeadRule {
    unsigned char first, last;
    int length;
    unsigned char secondLow, secondHigh;
};
const LeadRule leadRules[] = {
    {0x00, 0x7F, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

void pushCodePoint(Units& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back((char16_t)code);
    } else {
        out.push_back((char16_t)(0xD800 + ((code - 0x10000) >> 10)));
        out.push_back((char16_t)(0xDC00 + ((code - 0x10000) & 0x3FF)));
    }
}

// The decoded text and whether it was well-formed.
Units modelDecode(const std::string& bytes, bool* wellFormed) {
    Units out;
    *wellFormed = true;
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char lead = (unsigned char)bytes[i];
        const LeadRule* rule = nullptr;
        for (const LeadRule& r : leadRules)
            if (lead >= r.first && lead <= r.last)
                rule = &r;
        size_t taken = 1;
        bool complete = rule != nullptr;
        if (rule) {
            for (int k = 1; k < rule->length; k++) {
                unsigned char low = k == 1 ? rule->secondLow : 0x80;
                unsigned char high = k == 1 ? rule->secondHigh : 0xBF;
                unsigned char c = i + k < bytes.size() ? (unsigned char)bytes[i + k] : 0;
                if (i + k >= bytes.size() || c < low || c > high) {
                    complete = false;
                    break;
                }
                taken++;
            }
        }
        if (!complete) {
            *wellFormed = false;
            out.push_back(0xFFFD);
            i += taken;
            continue;
        }
        char32_t code = rule->length == 1 ? lead : lead & (0xFF >> (rule->length + 1));
        for (int k = 1; k < rule->length; k++)
            code = code << 6 | ((unsigned char)bytes[i + k] & 0x3F);
        pushCodePoint(out, code);
        i += taken;
    }
    return out;
}

std::string modelEncode(const Units& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); i++) {
        char32_t code = units[i];
        bool high = code >= 0xD800 && code < 0xDC00;
        bool low = code >= 0xDC00 && code < 0xE000;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            i++;
        } else if (high || low) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out += (char)code;
        } else if (code < 0x800) {
            out += (char)(0xC0 | code >> 6);
            out += (char)(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += (char)(0xE0 | code >> 12);
            out += (char)(0x80 | (code >> 6 & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        } else {
            out += (char)(0xF0 | code >> 18);
            out += (char)(0x80 | (code >> 12 & 0x3F));
            out += (char)(0x80 | (code >> 6 & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        }
    }
    return out;
}

Units toUnits(const std::string& text) {
    size_t length = 0;
    uint16_t* chars = platformTextToUtf16(text.c_str(), &length);
    if (!chars)
        fuzzFail("platformTextToUtf16 returned null");
    Units units(chars, chars + length);
    free(chars);
    return units;
}

// The text of the units up to the model's length (an U+0000 unit gives a NUL byte inside).
std::string toText(const Units& units, size_t expectedLength) {
    char* text = platformUtf16ToText((const uint16_t*)units.data(), units.size());
    if (!text)
        fuzzFail("platformUtf16ToText returned null");
    std::string result(text, expectedLength <= units.size() * 3 ? expectedLength : 0);
    if (text[result.size()] != '\0')
        fuzzFail("platformUtf16ToText: text longer than the model's");
    free(text);
    return result;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes as 8-bit text, up to the first NUL as a C string has them.
    std::string text((const char*)data, strnlen((const char*)data, size));
    bool wellFormed = false;
    Units expected = modelDecode(text, &wellFormed);
    Units units = toUnits(text);
    if (units != expected)
        fuzzFail("UTF-8 to UTF-16 differs from the model", hex(text));
    std::string back = toText(units, modelEncode(expected).size());
    if (back != modelEncode(expected))
        fuzzFail("UTF-16 to UTF-8 differs from the model", hex(text));
    if (wellFormed && back != text)
        fuzzFail("well-formed UTF-8 does not survive the round trip", hex(text));

    // The bytes as UTF-16 units: unpaired surrogates become U+FFFD, and the result reads back.
    Units raw(size / 2, 0);
    memcpy(&raw[0], data, raw.size() * 2);
    std::string encoded = modelEncode(raw);
    std::string written = toText(raw, encoded.size());
    if (written != encoded)
        fuzzFail("UTF-16 units to UTF-8 differ from the model",
                 hex(std::string((const char*)data, size)));
    if (encoded.find('\0') == std::string::npos) {
        bool readsBack = false;
        Units again = modelDecode(encoded, &readsBack);
        if (!readsBack || toUnits(written) != again)
            fuzzFail("UTF-8 written from UTF-16 does not read back", hex(encoded));
    }
    return 0;
}

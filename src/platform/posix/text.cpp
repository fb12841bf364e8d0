// Text to and from UTF-16 on Linux, where the process's 8-bit text is UTF-8.
#include "platform/platform.h"

#include <cstdlib>

namespace {
const uint32_t replacementChar = 0xFFFD;

// Decodes one character at text[i]; advances i past it, or past the longest invalid prefix
// (one U+FFFD for it), as the Unicode standard recommends.
uint32_t decodeUtf8(const unsigned char* text, size_t& i) {
    unsigned char lead = text[i++];
    if (lead < 0x80)
        return lead;
    int more;
    uint32_t code;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return replacementChar;
    }
    for (int k = 0; k < more; k++) {
        unsigned char c = text[i];
        if (c < low || c > high)
            return replacementChar; // c (possibly the NUL) is left for the next character
        low = 0x80;
        high = 0xBF;
        code = (code << 6) | (c & 0x3F);
        i++;
    }
    return code;
}

void appendUtf8(char* out, size_t& n, uint32_t code) {
    if (code < 0x80) {
        out[n++] = (char)code;
    } else if (code < 0x800) {
        out[n++] = (char)(0xC0 | (code >> 6));
        out[n++] = (char)(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out[n++] = (char)(0xE0 | (code >> 12));
        out[n++] = (char)(0x80 | ((code >> 6) & 0x3F));
        out[n++] = (char)(0x80 | (code & 0x3F));
    } else {
        out[n++] = (char)(0xF0 | (code >> 18));
        out[n++] = (char)(0x80 | ((code >> 12) & 0x3F));
        out[n++] = (char)(0x80 | ((code >> 6) & 0x3F));
        out[n++] = (char)(0x80 | (code & 0x3F));
    }
}
} // namespace

uint16_t* platformTextToUtf16(const char* text, size_t* length) {
    if (!text || !length)
        return nullptr;
    const unsigned char* bytes = (const unsigned char*)text;
    size_t size = 0;
    while (bytes[size])
        size++;
    // Never more UTF-16 units than bytes: a 4-byte character gives two units.
    uint16_t* out = (uint16_t*)malloc(sizeof(uint16_t) * (size + 1));
    if (!out)
        return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < size;) {
        uint32_t code = decodeUtf8(bytes, i);
        if (code >= 0x10000) {
            code -= 0x10000;
            out[n++] = (uint16_t)(0xD800 | (code >> 10));
            out[n++] = (uint16_t)(0xDC00 | (code & 0x3FF));
        } else {
            out[n++] = (uint16_t)code;
        }
    }
    *length = n;
    return out;
}

char* platformUtf16ToText(const uint16_t* chars, size_t length) {
    if (!chars && length > 0)
        return nullptr;
    // Three bytes per unit at most (a pair of units gives four bytes).
    char* out = (char*)malloc(length * 3 + 1);
    if (!out)
        return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < length; i++) {
        uint32_t code = chars[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 &&
            chars[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            i++;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = replacementChar;
        }
        appendUtf8(out, n, code);
    }
    out[n] = '\0';
    return out;
}

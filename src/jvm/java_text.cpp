#include "jvm/java_text.h"

#include "platform/platform.h"

#include <cstdlib>
#include <cstring>

static_assert(sizeof(jchar) == sizeof(uint16_t), "jchar is a UTF-16 unit");

jstring newJavaString(JNIEnv* env, const char* text) {
    if (!env || !text)
        return nullptr;
    size_t length = 0;
    uint16_t* chars = platformTextToUtf16(text, &length);
    if (!chars)
        return nullptr;
    jstring string = nullptr;
    if (length <= 0x7FFFFFFF)
        string = env->NewString((const jchar*)chars, (jsize)length);
    free(chars);
    return string;
}

char* javaStringToText(JNIEnv* env, jstring string) {
    if (!env || !string)
        return nullptr;
    jsize length = env->GetStringLength(string);
    const jchar* chars = env->GetStringChars(string, nullptr);
    if (!chars)
        return nullptr;
    char* text = platformUtf16ToText((const uint16_t*)chars, (size_t)length);
    env->ReleaseStringChars(string, chars);
    return text;
}

char* modifiedUtf8ToText(const char* chars) {
    if (!chars)
        return nullptr;
    // One UTF-16 unit for each sequence of one to three bytes: a character beyond the BMP is
    // two sequences, one for each of its surrogates.
    size_t size = strlen(chars);
    uint16_t* units = (uint16_t*)malloc((size + 1) * sizeof(uint16_t));
    if (!units)
        return nullptr;
    const unsigned char* p = (const unsigned char*)chars;
    size_t length = 0;
    while (*p) {
        unsigned lead = *p++;
        unsigned unit = 0xFFFD;
        if (lead < 0x80) {
            unit = lead;
        } else if ((lead & 0xE0) == 0xC0 && (p[0] & 0xC0) == 0x80) {
            unit = (lead & 0x1F) << 6 | (p[0] & 0x3F);
            p += 1;
        } else if ((lead & 0xF0) == 0xE0 && (p[0] & 0xC0) == 0x80 && (p[1] & 0xC0) == 0x80) {
            unit = (lead & 0x0F) << 12 | (p[0] & 0x3F) << 6 | (p[1] & 0x3F);
            p += 2;
        }
        units[length++] = (uint16_t)unit;
    }
    char* text = platformUtf16ToText(units, length);
    free(units);
    return text;
}

#include "jvm/java_text.h"

#include "platform/platform.h"

#include <cstdlib>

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

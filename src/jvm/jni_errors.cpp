#include "jvm/jni_errors.h"

namespace {
struct JniError {
    int32_t code;
    const char* name;
    const char* text;
};

const JniError jniErrors[] = {
    {0, "JNI_OK", "success"},
    {-1, "JNI_ERR", " unknown error"},
    {-2, "JNI_EDETACHED", "thread detached from the VM"},
    {-3, "JNI_EVERSION", "JNI version error"},
    {-4, "JNI_ENOMEM", "not enough memory"},
    {-5, "JNI_EEXIST", "VM already created"},
    {-6, "JNI_EINVAL", "invalid arguments"},
};

const JniError* findJniError(int32_t code) {
    for (const JniError& e : jniErrors)
        if (e.code == code)
            return &e;
    return nullptr;
}
} // namespace

const char* jniErrorName(int32_t code) {
    const JniError* e = findJniError(code);
    return e ? e->name : "Unknown JNI errorcode!";
}

const char* jniErrorText(int32_t code) {
    const JniError* e = findJniError(code);
    return e ? e->text : "?";
}

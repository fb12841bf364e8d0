#include "jvm/jni_attach.h"

JNIEnv* attachJniThread(JavaVM* jvm, int* attachedHere) {
    *attachedHere = 0;
    if (!jvm)
        return nullptr;
    JNIEnv* env = nullptr;
    jint rc = jvm->GetEnv((void**)&env, JNI_VERSION_1_4);
    if (rc == JNI_OK)
        return env;
    if (rc != JNI_EDETACHED)
        return nullptr;
    env = nullptr;
    if (jvm->AttachCurrentThread((void**)&env, nullptr) != JNI_OK || !env)
        return nullptr;
    *attachedHere = 1;
    return env;
}

void detachJniThread(JavaVM* jvm, int attachedHere) {
    if (jvm && attachedHere)
        jvm->DetachCurrentThread();
}

void deleteGlobalRefOnThread(JavaVM* jvm, jobject ref) {
    if (!jvm || !ref)
        return;
    int attachedHere = 0;
    JNIEnv* env = attachJniThread(jvm, &attachedHere);
    if (!env)
        return;
    env->DeleteGlobalRef(ref);
    detachJniThread(jvm, attachedHere);
}

// Text into and out of Java: the launcher's 8-bit strings are in the process's code page,
// which JNI's modified UTF-8 calls would corrupt for any non-ASCII letter.
#pragma once

#include <jni.h>

// A new local Java string of the 8-bit text; null for a null text or when the VM could not
// make one (an OutOfMemoryError is then pending).
jstring newJavaString(JNIEnv* env, const char* text);
// A malloc'd 8-bit copy of the Java string in the process's code page, the caller's to free;
// null for a null string or when it cannot be made.
char* javaStringToText(JNIEnv* env, jstring string);

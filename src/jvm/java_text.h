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
// A malloc'd 8-bit copy, in the process's code page, of text in JNI's modified UTF-8 (what
// GetStringUTFChars gives and FindClass takes), the caller's to free; null for a null text or
// when it cannot be made. Bytes that are not modified UTF-8 become U+FFFD.
char* modifiedUtf8ToText(const char* chars);

// The stand-in JVM's parts: the invocation API (standin_jvm.cpp) and the JNIEnv function
// table (standin_env.cpp).
#pragma once

#include <jni.h>

// The one VM and the one JNIEnv of the stand-in.
extern JavaVM standinVm;
extern JNIEnv standinEnv;
// 1 between a successful JNI_CreateJavaVM and DestroyJavaVM.
extern int standinVmCreated;

// Fills the JNIEnv table: every entry first traps (names its slot and ends the process), then
// the functions the stand-in provides replace their slots.
void fillEnvTable(JNINativeInterface_* table);
// The classes, strings and arrays that the runner and the logging bridge use
// (standin_classes.cpp).
void fillClassFunctions(JNINativeInterface_* table);

// An environment variable of the process, or null; the text lives until the next call.
const char* standinSetting(const char* name);

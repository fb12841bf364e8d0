// The application runner: creates (or reuses) the VM, asks JarHelper for the application
// jar's Main-Class and runs its main with the launcher's arguments.
#pragma once

#include "jvm/jvm_params.h"

// 0 on every path that returns: no record, no VM, the VM torn down after main returned, or a
// registered waiter released the routine. Every failure on the way ends the process.
// C linkage: the embedding library exports it under this name.
extern "C" int runMainThread(JvmParams* params);
// runMainThread for the launcher's own single instance: with its waiter, main may also be one
// of the forms that java runs from Java 25 on (an instance main, a main without arguments).
int runMainThreadAnyMain(JvmParams* params);
// The JarHelper class; never null: without it the process ends.
jclass findJarHelperClass(JNIEnv* env);
// The jar's Main-Class as FindClass takes it, a malloc'd copy the caller owns; never null.
char* getMainClassName(JNIEnv* env);

// The launch record: what the main-thread routine, the JVM creation, the logging bridge and
// the embedding entry points share. Plain C layout, fields in this order.
#pragma once

#include "platform/platform.h"

#include <jni.h>

struct JvmParams {
    int argc;
    char** argv;
    void* waiter;
    void (*notifyWaiter)(void* waiter);
    JavaVM* jvm;
    int jvmCreated;
    jclass mainClass;
    jobject mainClassInstance;
    PlatformThreadRoutine watcherRoutine;
    PlatformEvent* mainWaiter;
    PlatformEvent* createApplWaiter;
};

JvmParams* clearJvmParams(JvmParams* params);

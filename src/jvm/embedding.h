// The entry points of a host that embeds the launcher core and runs the application in
// stages: runMainThread (runner.h) starts it, invokeJvmCreateApplication has the main class
// build the application object, invokeJvmProcessCmdLine hands that object further command
// lines. C linkage: the embedding library exports these names as they are.
#pragma once

#include "jvm/jvm_params.h"

#include <cstdint>

extern "C" {
// Stage 2: parks on createApplWaiter once the application object exists.
void invokeJvmCreateApplication(JvmParams* pJvmParams);
// Stage 2 as a thread routine; the parameter is the record.
uint32_t createApplicationThread(void* pJvmParams);
// Stage 3: from any thread, while stage 2 is parked.
void invokeJvmProcessCmdLine(JvmParams* pJvmParams, int argc, char** argv);
// Frees the record's argument list (a StringList the host built) and clears every field.
JvmParams* freeJvmParams(JvmParams* pJvmParams);
// Signals mainWaiter or createApplWaiter (a PlatformEvent): a host on Linux has no SetEvent.
void signalWaiterEvent(void* waiterEvent);
}

// A new local String[] of the vector's texts, or null (logged): also, without calling Java, for
// a negative count or a null element.
jobjectArray toStringArray(JNIEnv* env, int argc, char** argv);

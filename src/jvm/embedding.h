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

// invokeJvmProcessCmdLine for the launcher's own instance, which acknowledges a command line only
// once it reached the application: 1 when processCmdLine was called and has returned (whatever
// it threw), 0 when it could not be called, -1 when the VM is shutting down (its shutdown hooks
// have begun, or it takes no more threads) and the application was not called.
int deliverJvmProcessCmdLine(JvmParams* params, int argc, char** argv);

// A new local String[] of the vector's texts, or null (logged): also, without calling Java, for
// a negative count or a null element.
jobjectArray toStringArray(JNIEnv* env, int argc, char** argv);

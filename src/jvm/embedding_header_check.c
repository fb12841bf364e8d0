/* Compiled into the embedding library as C: the public header must be plain C, and its record
 * must have the core's layout (embedding.cpp checks the same offsets from the C++ side). */
#include "launcher_embed.h"

#include <stddef.h>

_Static_assert(sizeof(void*) == 8, "64-bit hosts");
_Static_assert(offsetof(JvmParams, argc) == 0 && offsetof(JvmParams, argv) == 8 &&
                   offsetof(JvmParams, waiter) == 16 && offsetof(JvmParams, notifyWaiter) == 24 &&
                   offsetof(JvmParams, jvm) == 32 && offsetof(JvmParams, jvmCreated) == 40 &&
                   offsetof(JvmParams, mainClass) == 48 &&
                   offsetof(JvmParams, mainClassInstance) == 56 &&
                   offsetof(JvmParams, watcherRoutine) == 64 &&
                   offsetof(JvmParams, mainWaiter) == 72 &&
                   offsetof(JvmParams, createApplWaiter) == 80 && sizeof(JvmParams) == 88,
               "JvmParams layout of the core");

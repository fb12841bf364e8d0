// Creating (or reusing) the Java VM of this process.
#pragma once

#include "jvm/jvm_params.h"

typedef void (*JvmErrorCallback)(const char* message);

// The VM, stored in params->jvm as well; null when none could be had (after calling
// errorCallback, when given, for every failure but a silent one).
JavaVM* createJvm(JvmParams* params, JvmErrorCallback errorCallback);

// The logging bridge: the runner's and the embedding calls' trace lines, into the launcher
// log and on to the application's own Java logger, while the topic "logJLogger" is on.
#pragma once

#include "jvm/jvm_params.h"

// The record is a copy, so that a concurrent change of the caller's record cannot affect a
// call in progress. Any thread, attached to the VM or not.
void logJLogger(const char* level, const char* msg, JvmParams params);

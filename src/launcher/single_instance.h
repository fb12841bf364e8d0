// -singleInstance: the first launch of an installation for a user runs the application and
// takes the command lines of later launches, which hand theirs over and end without a JVM.
#pragma once

#include "jvm/jvm_params.h"

// After the environment step, before the splash. 1 when a running instance took this launch's
// command line (the process then ends with 0); 0 to go on, as the instance when this launch
// claimed the endpoint, else as without the option.
int handOverToRunningInstance();
// 1 when this launch claimed the endpoint and is to run the application as the instance.
int isInstanceOwner();
// The runner's work for the instance: main, then createApplication, then later command lines
// to processCmdLine until the application's last thread ends; an application without that
// contract runs as it would without the option. Returns 0, as the runner does.
int runAsInstance(JvmParams* params);

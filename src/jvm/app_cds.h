// "-useAppCds": an application class-data archive per application and runtime, kept in the
// user's cache. Off, the option list stays exactly as it is without the feature.
#pragma once

#include "support/strings.h"

#include <jni.h>

// The class path the VM gets: with the option on and an archivable class path, that path
// (and the archive is on); otherwise a copy of classPath. A new dynamic string.
char* appCdsClassPath(const char* classPath);
// Appends the archive's options for the runtime at jreHome to the finished list, when the
// archive is on; finishes a temporary archive or starts the cache's creation at exit.
void addAppCdsOptions(const char* jreHome, StringList* options);
// Once the VM runs: the room held for the file the VM writes at exit is given back as the VM
// shuts down (File.deleteOnExit, whose hook runs before the VM writes), not before.
void appCdsJvmCreated(JNIEnv* env);
// The start ends on a class that did not link: an archive the VM mapped is dropped at exit.
// (A start whose VM was never created is treated the same.)
void appCdsStartFailed();

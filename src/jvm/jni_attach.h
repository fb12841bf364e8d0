// Attaching a thread to the VM for a while. GetEnv comes first, so a thread that is attached
// already (a host's own, or the one that created the VM) is used as it is and never detached
// by us: detaching it would invalidate the references it holds.
#pragma once

#include <jni.h>

// This thread's environment, attaching the thread when it is not attached; *attachedHere
// says whether we did. Null when the VM gives none.
JNIEnv* attachJniThread(JavaVM* jvm, int* attachedHere);
// Detaches the thread when attachJniThread attached it.
void detachJniThread(JavaVM* jvm, int attachedHere);
// Deletes a global reference from any thread, attached or not.
void deleteGlobalRefOnThread(JavaVM* jvm, jobject ref);

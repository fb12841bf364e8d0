// JavaFX applications, handed to JavaFX's own launcher as java's LauncherHelper.FXHelper hands
// them: a main class that extends javafx.application.Application starts through
// LauncherImpl.launchApplication whether it has a main method or not.
#pragma once

#include <jni.h>

// Whether java would start the main class through JavaFX's launcher: the class extends
// javafx.application.Application (compared by name, so no JavaFX class is loaded), or, on a
// class-path start, the application jar's manifest has JavaFX-Application-Class.
int isFxApplication(JNIEnv* env, jclass mainClass, int classPathStart);
// LauncherImpl.launchApplication(launchName, launchMode, args), from javafx.graphics in the
// boot layer; ends the process with java's words when JavaFX is not there as that named module.
// What the application throws stays pending for the caller.
void launchFxApplication(JNIEnv* env, const char* launchName, const char* launchMode,
                         jobjectArray args);

// JavaFX applications, handed to JavaFX's own launcher as java's LauncherHelper.FXHelper hands
// them: a main class that extends javafx.application.Application starts through
// LauncherImpl.launchApplication whether it has a main method or not, once JavaFX is there as
// named modules.
#pragma once

#include <jni.h>

// Whether java would start the main class through JavaFX's launcher: the class extends
// javafx.application.Application (compared by name, so no JavaFX class is loaded), or, on a
// class-path start, the application jar's manifest has JavaFX-Application-Class.
int isFxApplication(JNIEnv* env, jclass mainClass, int classPathStart);
// JavaFX's LauncherImpl when javafx.graphics is a named module of the boot layer (JavaFX in
// lib/mods, linked into the runtime, or on a module path of the user's), else null.
jclass findFxLauncher(JNIEnv* env);
// Ends the process with java's words for a JavaFX application without JavaFX as named modules.
[[noreturn]] void failFxRuntimeMissing();
// launcher.launchApplication(launchName, launchMode, args), as java's FXHelper calls it. What
// the application throws stays pending for the caller.
void launchFxApplication(JNIEnv* env, jclass launcher, const char* launchName,
                         const char* launchMode, jobjectArray args);

#include "jvm/fx_launch.h"

#include "jvm/java_text.h"
#include "jvm/manifest_options.h"
#include "settings/options.h"
#include "support/fatal_error.h"
#include "support/log.h"

#include <cstdlib>
#include <cstring>

namespace {
const char topic[] = "createJvm";
// java's own words (LauncherHelper), for JavaFX missing from the boot layer.
const char fxMissing[] =
    "Error: JavaFX runtime components are missing, and are required to run this application";

// A Class's or a Module's getName(), a malloc'd text, or null.
char* callGetName(JNIEnv* env, jobject object, const char* owner) {
    jclass type = env->FindClass(owner);
    jmethodID getName = type ? env->GetMethodID(type, "getName", "()Ljava/lang/String;") : nullptr;
    jstring name = getName ? (jstring)env->CallObjectMethod(object, getName) : nullptr;
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        name = nullptr;
    }
    char* text = name ? javaStringToText(env, name) : nullptr;
    if (name)
        env->DeleteLocalRef(name);
    if (type)
        env->DeleteLocalRef(type);
    return text;
}

// The name of the class's module, a malloc'd text; null for an unnamed module.
char* moduleNameOf(JNIEnv* env, jclass type) {
    jclass classClass = env->FindClass("java/lang/Class");
    jmethodID getModule =
        classClass ? env->GetMethodID(classClass, "getModule", "()Ljava/lang/Module;") : nullptr;
    jobject module = getModule ? env->CallObjectMethod(type, getModule) : nullptr;
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        module = nullptr;
    }
    char* name = module ? callGetName(env, module, "java/lang/Module") : nullptr;
    if (module)
        env->DeleteLocalRef(module);
    if (classClass)
        env->DeleteLocalRef(classClass);
    return name;
}
} // namespace

int isFxApplication(JNIEnv* env, jclass mainClass, int classPathStart) {
    int found = 0;
    jclass type = env->GetSuperclass(mainClass);
    while (type && !found) {
        char* name = callGetName(env, type, "java/lang/Class");
        found = name && strcmp(name, "javafx.application.Application") == 0;
        free(name);
        jclass super = env->GetSuperclass(type);
        env->DeleteLocalRef(type);
        type = super;
    }
    if (type)
        env->DeleteLocalRef(type);
    if (!found && classPathStart && manifestNamesFxApplication())
        found = 1;
    if (found && isLogEnabled(topic))
        logMessage("JavaFX application: started through JavaFX's launcher, as java does");
    return found;
}

jclass findFxLauncher(JNIEnv* env) {
    // Only javafx.graphics as a named module: JavaFX classes on the class path do not count.
    jclass launcher = env->FindClass("com/sun/javafx/application/LauncherImpl");
    env->ExceptionClear();
    char* module = launcher ? moduleNameOf(env, launcher) : nullptr;
    bool named = module && strcmp(module, "javafx.graphics") == 0;
    free(module);
    if (launcher && !named) {
        env->DeleteLocalRef(launcher);
        launcher = nullptr;
    }
    return launcher;
}

void failFxRuntimeMissing() {
    fatalError(fxMissing);
}

void launchFxApplication(JNIEnv* env, jclass launcher, const char* launchName,
                         const char* launchMode, jobjectArray args) {
    jmethodID launch =
        env->GetStaticMethodID(launcher, "launchApplication",
                               "(Ljava/lang/String;Ljava/lang/String;[Ljava/lang/String;)V");
    if (!launch) {
        // java says the same of a JavaFX without this method.
        env->ExceptionClear();
        fatalError(fxMissing);
    }
    jstring name = newJavaString(env, launchName);
    jstring mode = newJavaString(env, launchMode);
    env->CallStaticVoidMethod(launcher, launch, name, mode, args);
    // What the application threw stays pending: these calls do not touch it.
    if (name)
        env->DeleteLocalRef(name);
    if (mode)
        env->DeleteLocalRef(mode);
}

// Creates the VM as the launcher does, with progArgs taken from the command line and
// fatalError as the error callback, then reports what the VM got. Steered by:
//   JVM_HOST_SPLASH=1      a splash is shown: no "-Xrs"
//   JVM_HOST_TWICE=1       calls createJvm a second time with a fresh launch record
//   JVM_HOST_PROPERTIES    comma-separated system properties to read back through JNI, with
//                          Runtime.maxMemory (needs a real JVM)
// Prints "created: jvmCreated=N", "second: same=N jvmCreated=N", "property <name>=<value>",
// "maxMemory=<bytes>", and on stderr how long createJvm took.
#include "jvm/create_jvm.h"
#include "jvm/jvm_options.h"
#include "jvm/jvm_params.h"
#include "platform/platform.h"
#include "settings/prog_args.h"
#include "settings/prog_names.h"
#include "support/fatal_error.h"
#include "support/log.h"
#include "support/strings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::string setting(const char* name) {
    char* value = platformGetEnv(name);
    std::string text = value ? value : "";
    free(value);
    return text;
}

void printProperty(JNIEnv* env, const char* name) {
    jclass system = env->FindClass("java/lang/System");
    jmethodID getProperty =
        env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    jstring key = env->NewStringUTF(name);
    jstring value = (jstring)env->CallStaticObjectMethod(system, getProperty, key);
    const char* chars = value ? env->GetStringUTFChars(value, nullptr) : nullptr;
    printf("property %s=%s\n", name, chars ? chars : "<null>");
    if (chars)
        env->ReleaseStringUTFChars(value, chars);
}

void printMaxMemory(JNIEnv* env) {
    jclass runtime = env->FindClass("java/lang/Runtime");
    jmethodID getRuntime = env->GetStaticMethodID(runtime, "getRuntime", "()Ljava/lang/Runtime;");
    jmethodID maxMemory = env->GetMethodID(runtime, "maxMemory", "()J");
    jobject current = env->CallStaticObjectMethod(runtime, getRuntime);
    printf("maxMemory=%lld\n", (long long)env->CallLongMethod(current, maxMemory));
}
} // namespace

int main(int argc, char** argv) {
    setLogFileNameProvider(getLogFileName);
    strListAddAll(&progArgs.count, &progArgs.items, argc, argv);
    setNoSplash(setting("JVM_HOST_SPLASH") == "1" ? 0 : 1);

    JvmParams params;
    clearJvmParams(&params);
    params.argc = progArgs.count;
    params.argv = progArgs.items;
    auto started = std::chrono::steady_clock::now();
    JavaVM* vm = createJvm(&params, fatalError);
    auto took = std::chrono::steady_clock::now() - started;
    fprintf(stderr, "createJvm took %lld ms\n",
            (long long)std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
    if (!vm) {
        printf("createJvm returned null\n");
        return 3;
    }
    printf("created: jvmCreated=%d\n", params.jvmCreated);

    if (setting("JVM_HOST_TWICE") == "1") {
        JvmParams second;
        clearJvmParams(&second);
        second.argc = progArgs.count;
        second.argv = progArgs.items;
        JavaVM* again = createJvm(&second, fatalError);
        printf("second: same=%d jvmCreated=%d\n", again == vm && second.jvm == vm,
               second.jvmCreated);
    }

    std::string properties = setting("JVM_HOST_PROPERTIES");
    if (!properties.empty()) {
        JNIEnv* env = nullptr;
        if (vm->AttachCurrentThread((void**)&env, nullptr) != JNI_OK || !env) {
            printf("AttachCurrentThread failed\n");
            return 4;
        }
        size_t start = 0;
        while (start <= properties.size()) {
            size_t end = properties.find(',', start);
            if (end == std::string::npos)
                end = properties.size();
            printProperty(env, properties.substr(start, end - start).c_str());
            start = end + 1;
        }
        printMaxMemory(env);
    }
    fflush(stdout);
    vm->DestroyJavaVM();
    return 0;
}

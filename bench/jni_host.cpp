// The floor of the launcher benchmarks: loads the runtime's JVM library, creates the VM with
// nothing but the class path, calls the main class's main and destroys the VM.
//   jni_host <runtime home> <class path> <main class> [arguments...]
#include "platform/platform.h"

#include <cstdio>
#include <jni.h>
#include <string>

namespace {
typedef jint(JNICALL* CreateJavaVM)(JavaVM**, void**, void*);

int fail(const char* what) {
    fprintf(stderr, "jni_host: %s\n", what);
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return fail("usage: jni_host <runtime home> <class path> <main class> [arguments...]");
    std::string library = std::string(argv[1]) + platformJvmLibraryRelPath;
    uint32_t error = 0;
    void* jvm = platformLoadLibrary(library.c_str(), &error);
    if (!jvm)
        return fail("cannot load the JVM library");
    CreateJavaVM create = (CreateJavaVM)platformGetProcAddress(jvm, "JNI_CreateJavaVM");
    if (!create)
        return fail("no JNI_CreateJavaVM");

    std::string classPath = std::string("-Djava.class.path=") + argv[2];
    JavaVMOption options[1] = {};
    options[0].optionString = (char*)classPath.c_str();
    JavaVMInitArgs initArgs = {};
    initArgs.version = JNI_VERSION_1_8;
    initArgs.nOptions = 1;
    initArgs.options = options;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (create(&vm, (void**)&env, &initArgs) != JNI_OK)
        return fail("cannot create the VM");

    std::string mainName = argv[3];
    for (char& c : mainName)
        if (c == '.')
            c = '/';
    int status = 0;
    jclass mainClass = env->FindClass(mainName.c_str());
    jmethodID mainMethod =
        mainClass ? env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V") : nullptr;
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray args = mainMethod ? env->NewObjectArray(argc - 4, stringClass, nullptr) : nullptr;
    for (int i = 4; args && i < argc; i++)
        env->SetObjectArrayElement(args, i - 4, env->NewStringUTF(argv[i]));
    if (args)
        env->CallStaticVoidMethod(mainClass, mainMethod, args);
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        status = 1;
    }
    vm->DestroyJavaVM();
    return status;
}

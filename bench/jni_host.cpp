// The floor of the launcher benchmarks: loads the runtime's JVM library, creates the VM with
// nothing but the class path, calls the main class's main and destroys the VM.
//   jni_host [--option <JVM option>]... [--helper <jar>] <runtime home> <class path> <main class>
//            [arguments...]
// --option adds a JVM option and --helper asks JarHelper (on the class path) for the jar's
// Main-Class first, as the launcher does: the steps between the floor and the launcher.
#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <jni.h>
#include <string>
#include <vector>

namespace {
typedef jint(JNICALL* CreateJavaVM)(JavaVM**, void**, void*);

int fail(const char* what) {
    fprintf(stderr, "jni_host: %s\n", what);
    return 1;
}

// JarHelper.getMainClass(jar, true); 1 when it named a class.
int askHelper(JNIEnv* env, const char* jar) {
    jclass helper = env->FindClass("com/veltronics/common/utils/jar/JarHelper");
    jmethodID method = helper ? env->GetStaticMethodID(helper, "getMainClass",
                                                       "(Ljava/lang/String;Z)Ljava/lang/String;")
                              : nullptr;
    jobject name =
        method ? env->CallStaticObjectMethod(helper, method, env->NewStringUTF(jar), JNI_TRUE)
               : nullptr;
    env->ExceptionClear();
    return name != nullptr;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> extra;
    const char* helperJar = nullptr;
    int at = 1;
    for (; at + 1 < argc; at += 2) {
        if (strcmp(argv[at], "--option") == 0)
            extra.push_back(argv[at + 1]);
        else if (strcmp(argv[at], "--helper") == 0)
            helperJar = argv[at + 1];
        else
            break;
    }
    argc -= at - 1;
    argv += at - 1;
    if (argc < 4)
        return fail("usage: jni_host [--option <JVM option>]... [--helper <jar>] <runtime home> "
                    "<class path> <main class> [arguments...]");
    std::string library = std::string(argv[1]) + platformJvmLibraryRelPath;
    uint32_t error = 0;
    void* jvm = platformLoadLibrary(library.c_str(), &error);
    if (!jvm)
        return fail("cannot load the JVM library");
    CreateJavaVM create = (CreateJavaVM)platformGetProcAddress(jvm, "JNI_CreateJavaVM");
    if (!create)
        return fail("no JNI_CreateJavaVM");

    std::string classPath = std::string("-Djava.class.path=") + argv[2];
    extra.insert(extra.begin(), classPath);
    std::vector<JavaVMOption> options(extra.size());
    for (size_t i = 0; i < extra.size(); i++)
        options[i].optionString = (char*)extra[i].c_str();
    JavaVMInitArgs initArgs = {};
    initArgs.version = JNI_VERSION_1_8;
    initArgs.nOptions = (jint)options.size();
    initArgs.options = options.data();
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (create(&vm, (void**)&env, &initArgs) != JNI_OK)
        return fail("cannot create the VM");

    if (helperJar && !askHelper(env, helperJar))
        return fail("JarHelper found no Main-Class");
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

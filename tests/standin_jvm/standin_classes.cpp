// The stand-in's classes, strings and arrays: enough of JNI for the launcher's runner and
// logging bridge to reach an application's main and show what they handed it. Steered by
// environment variables:
//   STANDIN_JVM_CLASSES          ';'-separated classes that exist (default: our JarHelper and
//                                demo/Demo); "java/lang/String" always exists
//   STANDIN_JVM_MISSING_METHODS  ';'-separated "class.method" entries that do not exist
//   STANDIN_JVM_MAIN_CLASS       what JarHelper.getMainClass returns (default "demo/Demo";
//                                "-": null)
//   STANDIN_JVM_MODULE_MAIN      the class JarHelper.loadModuleMainClass returns (default
//                                "pb/Main")
//   STANDIN_JVM_MAIN_THROWS      main throws an IllegalStateException with this text
//   STANDIN_JVM_MAIN_WINDOW      main shows a window first (standin_window.h)
// Every call into "Java" prints one line "stand-in JVM: ..." on stdout, texts as UTF-8.
#include "standin_jvm.h"
#include "standin_window.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
enum Kind { ClassKind, StringKind, ArrayKind, ThrowableKind };

// Every reference is one of these; none is ever freed (the process is short-lived).
struct Object {
    Kind kind;
    std::string name;     // class name, or the throwable's text
    std::u16string chars; // string contents
    std::vector<Object*> items;
};

struct Method {
    Object* owner;
    std::string name;
};

Object* pending = nullptr;

std::string toUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            i++;
        }
        if (code < 0x80) {
            out += (char)code;
        } else if (code < 0x800) {
            out += (char)(0xC0 | (code >> 6));
            out += (char)(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += (char)(0xE0 | (code >> 12));
            out += (char)(0x80 | ((code >> 6) & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        } else {
            out += (char)(0xF0 | (code >> 18));
            out += (char)(0x80 | ((code >> 12) & 0x3F));
            out += (char)(0x80 | ((code >> 6) & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// Settings and throwable texts are UTF-8, so that a test can throw any text.
std::u16string fromUtf8(const std::string& text) {
    int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::u16string out((size_t)units, u'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(),
                            reinterpret_cast<wchar_t*>(&out[0]), units);
    return out;
}

void report(const std::string& line) {
    fprintf(stdout, "stand-in JVM: %s\n", line.c_str());
    fflush(stdout);
}

std::string setting(const char* name, const char* otherwise) {
    const char* value = standinSetting(name);
    return value ? value : otherwise;
}

bool listed(const std::string& list, const std::string& entry) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        if (list.compare(start, end - start, entry) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

Object* newObject(Kind kind, const std::string& name) {
    Object* object = new Object();
    object->kind = kind;
    object->name = name;
    return object;
}

Object* newString(const std::u16string& chars) {
    Object* string = newObject(StringKind, "java/lang/String");
    string->chars = chars;
    return string;
}

void throwNew(const std::string& text) {
    pending = newObject(ThrowableKind, text);
}

Object* asObject(void* ref) {
    return static_cast<Object*>(ref);
}

std::string text(jobject ref) {
    Object* object = asObject(ref);
    return object && object->kind == StringKind ? toUtf8(object->chars) : "null";
}

jclass JNICALL findClass(JNIEnv*, const char* name) {
    std::string classes =
        setting("STANDIN_JVM_CLASSES", "com/veltronics/common/utils/jar/JarHelper;demo/Demo");
    if (strcmp(name, "java/lang/String") == 0 || strcmp(name, "java/lang/Class") == 0 ||
        listed(classes, name))
        return reinterpret_cast<jclass>(newObject(ClassKind, name));
    throwNew(std::string("java.lang.NoClassDefFoundError: ") + name);
    return nullptr;
}

// The stand-in's classes extend nothing the runner looks for (a JavaFX Application, say).
jclass JNICALL getSuperclass(JNIEnv*, jclass) {
    return nullptr;
}

jmethodID findMethod(jclass cls, const char* name) {
    Object* owner = asObject(cls);
    std::string missing = setting("STANDIN_JVM_MISSING_METHODS", "");
    if (!owner || listed(missing, owner->name + "." + name)) {
        throwNew(std::string("java.lang.NoSuchMethodError: ") + name);
        return nullptr;
    }
    return reinterpret_cast<jmethodID>(new Method{owner, name});
}

jmethodID JNICALL getStaticMethodID(JNIEnv*, jclass cls, const char* name, const char*) {
    return findMethod(cls, name);
}

jmethodID JNICALL getMethodID(JNIEnv*, jclass cls, const char* name, const char*) {
    return findMethod(cls, name);
}

// The C++ JNIEnv members call the va_list forms.
jobject JNICALL callStaticObjectMethod(JNIEnv*, jclass, jmethodID id, va_list args) {
    Method* method = reinterpret_cast<Method*>(id);
    jobject result = nullptr;
    if (method->name == "getMainClass") {
        jobject path = va_arg(args, jobject);
        int flag = va_arg(args, int);
        report("getMainClass(" + text(path) + ", " + std::to_string(flag) + ")");
        std::string name = setting("STANDIN_JVM_MAIN_CLASS", "demo/Demo");
        if (name != "-")
            result = reinterpret_cast<jobject>(newString(fromUtf8(name)));
    } else if (method->name == "loadModuleMainClass") {
        report("loadModuleMainClass(" + text(va_arg(args, jobject)) + ")");
        result = reinterpret_cast<jobject>(
            newObject(ClassKind, setting("STANDIN_JVM_MODULE_MAIN", "pb/Main")));
    } else if (method->name == "getExceptionString") {
        Object* throwable = asObject(va_arg(args, jobject));
        result = reinterpret_cast<jobject>(newString(fromUtf8(throwable->name)));
    } else {
        report("unexpected static call " + method->name);
    }
    return result;
}

void JNICALL callStaticVoidMethod(JNIEnv*, jclass, jmethodID id, va_list args) {
    Method* method = reinterpret_cast<Method*>(id);
    if (method->name == "main") {
        Object* array = asObject(va_arg(args, jobject));
        report(method->owner->name + ".main with " + std::to_string(array->items.size()) +
               " argument(s)");
        for (size_t i = 0; i < array->items.size(); i++)
            report("arg[" + std::to_string(i) +
                   "]=" + text(reinterpret_cast<jobject>(array->items[i])));
        standinMainWindow();
        const char* throws = standinSetting("STANDIN_JVM_MAIN_THROWS");
        if (throws)
            throwNew(std::string("java.lang.IllegalStateException: ") + throws);
    } else if (method->name == "startLauncherAgent") {
        report("startLauncherAgent(" + text(va_arg(args, jobject)) + ")");
    } else if (method->name == "s_logLogger") {
        jobject level = va_arg(args, jobject);
        jobject message = va_arg(args, jobject);
        report("s_logLogger(" + text(level) + " | " + text(message) + ")");
    } else {
        report("unexpected static call " + method->name);
    }
}

jstring JNICALL newStringChars(JNIEnv*, const jchar* chars, jsize length) {
    return reinterpret_cast<jstring>(newString(std::u16string(chars, chars + length)));
}

jsize JNICALL getStringLength(JNIEnv*, jstring string) {
    return (jsize)asObject(string)->chars.size();
}

const jchar* JNICALL getStringChars(JNIEnv*, jstring string, jboolean* isCopy) {
    if (isCopy)
        *isCopy = JNI_FALSE;
    return reinterpret_cast<const jchar*>(asObject(string)->chars.c_str());
}

void JNICALL releaseStringChars(JNIEnv*, jstring, const jchar*) {}

const char* JNICALL getStringUTFChars(JNIEnv*, jstring string, jboolean* isCopy) {
    if (isCopy)
        *isCopy = JNI_TRUE;
    return _strdup(toUtf8(asObject(string)->chars).c_str());
}

void JNICALL releaseStringUTFChars(JNIEnv*, jstring, const char* chars) {
    free(const_cast<char*>(chars));
}

jobjectArray JNICALL newObjectArray(JNIEnv*, jsize length, jclass, jobject initial) {
    Object* array = newObject(ArrayKind, "[Ljava/lang/String;");
    array->items.assign((size_t)length, asObject(initial));
    return reinterpret_cast<jobjectArray>(array);
}

void JNICALL setObjectArrayElement(JNIEnv*, jobjectArray array, jsize index, jobject value) {
    asObject(array)->items.at((size_t)index) = asObject(value);
}

jclass JNICALL getObjectClass(JNIEnv*, jobject object) {
    return reinterpret_cast<jclass>(newObject(ClassKind, asObject(object)->name));
}

jthrowable JNICALL exceptionOccurred(JNIEnv*) {
    return reinterpret_cast<jthrowable>(pending);
}
jboolean JNICALL exceptionCheck(JNIEnv*) {
    return pending ? JNI_TRUE : JNI_FALSE;
}
void JNICALL exceptionClear(JNIEnv*) {
    pending = nullptr;
}
jobject JNICALL newGlobalRef(JNIEnv*, jobject object) {
    return object;
}
void JNICALL deleteRef(JNIEnv*, jobject) {}
} // namespace

void fillClassFunctions(JNINativeInterface_* table) {
    table->FindClass = findClass;
    table->GetSuperclass = getSuperclass;
    table->GetStaticMethodID = getStaticMethodID;
    table->GetMethodID = getMethodID;
    table->CallStaticObjectMethodV = callStaticObjectMethod;
    table->CallStaticVoidMethodV = callStaticVoidMethod;
    table->NewString = newStringChars;
    table->GetStringLength = getStringLength;
    table->GetStringChars = getStringChars;
    table->ReleaseStringChars = releaseStringChars;
    table->GetStringUTFChars = getStringUTFChars;
    table->ReleaseStringUTFChars = releaseStringUTFChars;
    table->NewObjectArray = newObjectArray;
    table->SetObjectArrayElement = setObjectArrayElement;
    table->GetObjectClass = getObjectClass;
    table->ExceptionOccurred = exceptionOccurred;
    table->ExceptionCheck = exceptionCheck;
    table->ExceptionClear = exceptionClear;
    table->NewGlobalRef = newGlobalRef;
    table->DeleteGlobalRef = deleteRef;
    table->DeleteLocalRef = deleteRef;
}

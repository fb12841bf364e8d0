// The stand-in's part for the embedding entry points: the main class's createApplication
// returns the class itself and an application object, whose processCmdLine and logLogger
// print what they receive as "stand-in JVM: ..." lines. It wraps the slots of the classes
// part that it needs to see through (method lookups, String[] arrays, the static object call)
// and adds the calls on objects and the array reads. Every object is an instance of every
// class here. Steered by:
//   STANDIN_JVM_CREATE_APPLICATION  "null": createApplication returns null; "short": an array
//                                   of the class alone
#include "standin_embedding.h"
#include "standin_jvm.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {
// These match the signatures of the table slots saved below. JNICALL is part of each type, since a
// mismatched calling convention would corrupt the stack on 32-bit Windows.
typedef jclass(JNICALL* ClassLookup)(JNIEnv*, const char*);
typedef jmethodID(JNICALL* MethodLookup)(JNIEnv*, jclass, const char*, const char*);
typedef jobjectArray(JNICALL* ArrayMaker)(JNIEnv*, jsize, jclass, jobject);
typedef void(JNICALL* ArraySetter)(JNIEnv*, jobjectArray, jsize, jobject);
typedef jobject(JNICALL* StaticObjectCall)(JNIEnv*, jclass, jmethodID, va_list);

// The slots' earlier contents, null until fillEmbeddingFunctions saves them; the wrappers forward
// to these.
ClassLookup baseFindClass;
MethodLookup baseGetStaticMethodID;
MethodLookup baseGetMethodID;
ArrayMaker baseNewObjectArray;
ArraySetter baseSetObjectArrayElement;
StaticObjectCall baseCallStaticObjectMethodV;

// The stages call from several threads.
std::recursive_mutex lock;
// The methods handled here, by the ids the classes part gave them.
std::map<jmethodID, std::string> methods;
// Every String[] made so far and every array createApplication returned, with their elements.
std::map<jobjectArray, std::vector<jobject>> arrays;
// Identities of our own objects: java/lang/Class, the application object, result arrays.
char classClass, application;
// Each entry is a one-byte allocation whose address serves as an array handle. None is released,
// so a handle used as a key in arrays is never handed out twice.
std::vector<char*> results;

// Flushes after each line, because the process may end in a way that skips the runtime's own
// flushing.
void report(const std::string& line) {
    fprintf(stdout, "stand-in JVM: %s\n", line.c_str());
    fflush(stdout);
}

// Converts in two passes: the first call, without a buffer, returns the byte count and the second
// fills the text. The length is passed explicitly, so no terminator is counted: a lone U+00E9 is
// one UTF-16 unit and gives size 2. An empty string gives empty text.
std::string utf8(JNIEnv* env, jobject object) {
    if (!object)
        return "null";
    jstring string = static_cast<jstring>(object);
    jsize length = env->GetStringLength(string);
    const jchar* chars = env->GetStringChars(string, nullptr);
    int size = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(chars), length,
                                   nullptr, 0, nullptr, nullptr);
    std::string text((size_t)size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(chars), length, &text[0], size,
                        nullptr, nullptr);
    env->ReleaseStringChars(string, chars);
    return text;
}

// Reads the elements from the arrays map, not through env. Elements "a", null, "b" give
// "a|null|b", an empty array gives empty text, and a handle not in the map is named as unknown.
// Callers already hold the lock, which is why it has to be recursive.
std::string joined(JNIEnv* env, jobjectArray array) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    std::string text;
    auto found = arrays.find(array);
    if (found == arrays.end())
        return "<unknown array>";
    for (size_t i = 0; i < found->second.size(); i++)
        text += (i ? "|" : "") + utf8(env, found->second[i]);
    return text;
}

jclass JNICALL findClass(JNIEnv* env, const char* name) {
    if (strcmp(name, "java/lang/Class") == 0)
        return reinterpret_cast<jclass>(&classClass);
    return baseFindClass(env, name);
}

// Both lookups pass through here, so static and instance methods share one map and are told apart
// by name alone. A null id is returned unrecorded, leaving a failed lookup visible to the caller.
jmethodID remember(jmethodID id, const char* name) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (id && (strcmp(name, "createApplication") == 0 || strcmp(name, "processCmdLine") == 0 ||
               strcmp(name, "logLogger") == 0))
        methods[id] = name;
    return id;
}

jmethodID JNICALL getStaticMethodID(JNIEnv* env, jclass cls, const char* name, const char* sig) {
    return remember(baseGetStaticMethodID(env, cls, name, sig), name);
}

jmethodID JNICALL getMethodID(JNIEnv* env, jclass cls, const char* name, const char* sig) {
    return remember(baseGetMethodID(env, cls, name, sig), name);
}

// The lock spans creation and recording, so no other thread meets the handle before its elements
// are known. Length 3 records three copies of the initial element, and assign replaces whatever an
// earlier array with the same handle left.
jobjectArray JNICALL newObjectArray(JNIEnv* env, jsize length, jclass cls, jobject initial) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    jobjectArray array = baseNewObjectArray(env, length, cls, initial);
    if (array)
        arrays[array].assign((size_t)length, initial);
    return array;
}

void JNICALL setObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index, jobject value) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    baseSetObjectArrayElement(env, array, index, value);
    auto found = arrays.find(array);
    // The cast turns a negative index into a huge value, so -1 fails this one bound check as well
    // and the record stays unchanged.
    if (found != arrays.end() && (size_t)index < found->second.size())
        found->second[(size_t)index] = value;
}

// Answers from the record alone; an array that was not recorded has length 0.
jsize JNICALL getArrayLength(JNIEnv*, jarray array) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto found = arrays.find(static_cast<jobjectArray>(array));
    return found == arrays.end() ? 0 : (jsize)found->second.size();
}

// Returns null for an unknown array or an index outside it, and raises no Java exception.
jobject JNICALL getObjectArrayElement(JNIEnv*, jobjectArray array, jsize index) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto found = arrays.find(array);
    if (found == arrays.end() || index < 0 || (size_t)index >= found->second.size())
        return nullptr;
    return found->second[(size_t)index];
}

// Ignores the class, so only a null object gets JNI_FALSE.
jboolean JNICALL isInstanceOf(JNIEnv*, jobject object, jclass) {
    return object ? JNI_TRUE : JNI_FALSE;
}

jobject JNICALL callStaticObjectMethodV(JNIEnv* env, jclass cls, jmethodID id, va_list args) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto found = methods.find(id);
    // This test comes before any va_arg, so the forwarded call still finds its arguments unread.
    if (found == methods.end() || found->second != "createApplication")
        return baseCallStaticObjectMethodV(env, cls, id, args);
    jobjectArray given = va_arg(args, jobjectArray);
    report("createApplication(" + joined(env, given) + ")");
    const char* mode = standinSetting("STANDIN_JVM_CREATE_APPLICATION");
    // Copied because standinSetting returns a buffer that its next call overwrites.
    std::string how = mode ? mode : "";
    if (how == "null")
        return nullptr;
    char* identity = new char();
    results.push_back(identity);
    jobjectArray result = reinterpret_cast<jobjectArray>(identity);
    // "short" leaves this one element; any other value, or none, gives two: the class at index 0
    // and the application at index 1.
    arrays[result] = {cls};
    if (how != "short")
        arrays[result].push_back(reinterpret_cast<jobject>(&application));
    return result;
}

// Nothing is forwarded to an earlier slot: an id not recorded under one of the two names is only
// reported. A receiver other than the application object is still served, but its line ends in "
// on a stranger".
void JNICALL callVoidMethodV(JNIEnv* env, jobject object, jmethodID id, va_list args) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto found = methods.find(id);
    std::string on = object == reinterpret_cast<jobject>(&application) ? "" : " on a stranger";
    if (found != methods.end() && found->second == "processCmdLine") {
        jobjectArray line = va_arg(args, jobjectArray);
        report("processCmdLine(" + joined(env, line) + ")" + on);
    } else if (found != methods.end() && found->second == "logLogger") {
        // Read in separate statements because va_arg must follow the order of the arguments, and
        // operands within one expression have no such guaranteed order.
        jobject level = va_arg(args, jobject);
        jobject message = va_arg(args, jobject);
        report("logLogger(" + utf8(env, level) + " | " + utf8(env, message) + ")" + on);
    } else {
        report("unexpected call on an object");
    }
}
} // namespace

// Saves the old slots before replacing them. It must run only once per process: a second run would
// save the wrappers as their own bases, and findClass would then call itself without end.
void fillEmbeddingFunctions(JNINativeInterface_* table) {
    baseFindClass = table->FindClass;
    baseGetStaticMethodID = table->GetStaticMethodID;
    baseGetMethodID = table->GetMethodID;
    baseNewObjectArray = table->NewObjectArray;
    baseSetObjectArrayElement = table->SetObjectArrayElement;
    baseCallStaticObjectMethodV = table->CallStaticObjectMethodV;
    table->FindClass = findClass;
    table->GetStaticMethodID = getStaticMethodID;
    table->GetMethodID = getMethodID;
    table->NewObjectArray = newObjectArray;
    table->SetObjectArrayElement = setObjectArrayElement;
    // This slot, the next two and CallVoidMethodV are replaced outright, with no earlier function
    // kept.
    table->GetArrayLength = getArrayLength;
    table->GetObjectArrayElement = getObjectArrayElement;
    table->IsInstanceOf = isInstanceOf;
    table->CallStaticObjectMethodV = callStaticObjectMethodV;
    // The C++ JNIEnv's variadic CallVoidMethod forwards to this V slot, so filling it serves both
    // forms.
    table->CallVoidMethodV = callVoidMethodV;
}

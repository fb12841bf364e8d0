// What the JVM prints, and its exit and abort. While the VM is being created, whatever it prints
// is kept as well: a VM that ends the process on its own during creation (a heap it cannot
// reserve, an unknown module) then ends like any other failed start. The JVM's "vfprintf",
// "exit" and "abort" hook options tell us only where the platform cannot: the JVM lists every
// option among its input arguments, which applications read back and give to the java command
// when they restart themselves.
#pragma once

#include <jni.h>

const int jvmHookCount = 3;

// After beginJvmCreation: fills hooks[0..n) with the hook options that this platform needs and
// returns n: "exit" and "abort" only where the JVM library's own exit, _exit and abort cannot be
// watched; "vfprintf" where the console streams are not copied (Windows) or while lines are
// left out.
int fillJvmHookOptions(JavaVMOption* hooks);

// Around JNI_CreateJavaVM. Until the end, a VM that exits or aborts is reported: its text is
// logged with the options, whatever the topics, and handed to errorCallback after the line
// "Cannot start JVM:".
void beginJvmCreation(void (*errorCallback)(const char* message), int optionCount,
                      const JavaVMOption* options);
void endJvmCreation();

// What the VM printed while it was being created (a static text, empty when nothing).
const char* jvmCreationOutput();

// Leaves out of the JVM's output every line that starts with the text (blanks before it
// ignored), for lines that this launcher's own options make the VM print: the application's
// user never asked for them. Null stops it. The text must live as long as the VM.
void dropJvmOutputLines(const char* start);

// The crash report's path, which the crash path names after "JVM aborted" (a copy is kept;
// null names none).
void setJvmCrashReport(const char* path);

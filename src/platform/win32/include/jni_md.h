/* Machine-dependent JNI types for the Windows x64 cross build: the JDK on the build machine
 * is a Linux one, whose own jni_md.h has the wrong export and calling-convention macros. */
#ifndef LAUNCHER_WIN32_JNI_MD_H
#define LAUNCHER_WIN32_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

#endif

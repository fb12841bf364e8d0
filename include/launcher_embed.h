/*
 * launcher_embed.h - run an installed Java application inside your own process, in stages.
 *
 * The library is the launcher's core as a DLL (launcher_embed.dll) or shared object
 * (liblauncher_embed.so). It finds the class path and the application jar the way the launcher
 * does, from the location and name of your executable (bin/Acme.exe runs lib/Acme.jar), and
 * reads its options from their environment forms (DOLOG, USEJREHOMEDIR, ...). JVM options
 * ("-X...", "-D...") among the record's arguments go to the VM.
 *
 * First call prepareLauncherEnvironment with your command line, before any other call and
 * before your process starts threads that read the environment. It is the launcher's own
 * first step: the environment file (config/Acme.env), PATH (the installation's private runtime
 * in lib/java_amd64 or lib/java first, then the library path) and EXTEND_COMMAND_LINE. Without
 * it only USEJREHOMEDIR or an inherited PATH can name the runtime. Your arguments then count
 * as options too (-doLog, ...), as on the launcher's command line; EXTEND_COMMAND_LINE adds to
 * those options, not to the record you fill.
 *
 * The stages, each needing what the one before left in the record:
 *   1. Fill a JvmParams with argc/argv, waiter and notifyWaiter, and call runMainThread on a
 *      thread of your own. It starts the VM, loads the main class, notifies you, runs main,
 *      stores mainWaiter, notifies you again and parks until you signal mainWaiter.
 *   2. Call invokeJvmCreateApplication on the same record (createApplicationThread does it on a
 *      thread routine). The main class's static createApplication(String[]) builds the
 *      application object; you are notified once mainClassInstance and createApplWaiter are
 *      set, and the stage parks until you signal createApplWaiter. When the stage returns
 *      without notifying, there is no application object (the log says why).
 *   3. Call invokeJvmProcessCmdLine, from any thread and as often as you like while stage 2 is
 *      parked: the object's processCmdLine(String[]) receives the arguments.
 *   4. Once your command lines have returned, signal createApplWaiter, wait for stage 2 to
 *      return, then signal mainWaiter: each stage releases its references as it ends. The VM
 *      stays alive for the rest of the process.
 * Only stage 1 ends your process: when it fails on the way to main, or main throws (the
 * message goes to the console and the "Error" box, exit code -1). The rest is only logged:
 * bin/<Name>.log.txt, and with DOLOG=logJLogger the application's own logger as well.
 *
 * The waiter events are manual-reset events: HANDLEs on Windows (SetEvent works as well); use
 * signalWaiterEvent on either system. The library never closes them.
 */
#ifndef LAUNCHER_EMBED_H
#define LAUNCHER_EMBED_H

#include <jni.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(LAUNCHER_EMBED_BUILDING)
#define LAUNCHER_EMBED_API __declspec(dllexport)
#else
#define LAUNCHER_EMBED_API __declspec(dllimport)
#endif
#else
#define LAUNCHER_EMBED_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The launch record. Start from a zeroed record; fields in this order, 88 bytes on x64. */
typedef struct JvmParams {
    int argc;     /* the command line: createApplication gets every element, main all but 0 */
    char** argv;  /* 8-bit texts in the process's code page */
    void* waiter; /* yours, handed to notifyWaiter */
    void (*notifyWaiter)(void* waiter); /* called on the stage's thread, see above */
    JavaVM* jvm;                        /* set by stage 1 */
    int jvmCreated;                     /* 1 when stage 1 created the VM, 0 when it found one */
    jclass mainClass;                   /* global references, valid while their stage runs */
    jobject mainClassInstance;
    uint32_t (*watcherRoutine)(void* parameter); /* started before main, when set */
    void* mainWaiter;                            /* set by stage 1 */
    void* createApplWaiter;                      /* set by stage 2 */
} JvmParams;

/* The environment step; only the first call of a process acts. */
LAUNCHER_EMBED_API void prepareLauncherEnvironment(int argc, char** argv);
/* Stage 1. Returns 0 once released (or at once without a record or a VM). */
LAUNCHER_EMBED_API int runMainThread(JvmParams* params);
/* Stage 2; blocks until createApplWaiter is signalled. */
LAUNCHER_EMBED_API void invokeJvmCreateApplication(JvmParams* pJvmParams);
/* Stage 2 as a thread routine (CreateThread, or a wrapper around pthread_create). */
LAUNCHER_EMBED_API uint32_t createApplicationThread(void* pJvmParams);
/* Stage 3. */
LAUNCHER_EMBED_API void invokeJvmProcessCmdLine(JvmParams* pJvmParams, int argc, char** argv);
/* For a record whose argv you built with malloc'd strings in a malloc'd array: frees them and
 * zeroes the record (events and references are not released). A null record is ignored. */
LAUNCHER_EMBED_API JvmParams* freeJvmParams(JvmParams* pJvmParams);
/* Signals mainWaiter or createApplWaiter. */
LAUNCHER_EMBED_API void signalWaiterEvent(void* waiterEvent);

#ifdef __cplusplus
}
#endif

#endif

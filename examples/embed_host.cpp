// A sample host of the embedding library. Copy it into an installation's bin/ under the
// application's name (bin/Demo beside lib/Demo.jar) with the library beside it, and it runs
// the application in stages: main, then the application object, then three command lines sent
// from two threads, then both stages released. Its own arguments are the application's command
// line. It prints what it does as "host: ..." lines and exits 0 whatever the application did
// after main.
#include "launcher_embed.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
// What the stages tell the host: notifyWaiter calls, and which stage threads have returned.
struct Waiter {
    std::mutex mutex;
    std::condition_variable changed;
    int notifications = 0;
    bool mainStageReturned = false;
    bool appStageReturned = false;
};

void notifyWaiter(void* waiter) {
    Waiter* w = static_cast<Waiter*>(waiter);
    std::lock_guard<std::mutex> lock(w->mutex);
    w->notifications++;
    w->changed.notify_all();
}

void stageReturned(Waiter* w, bool Waiter::*flag) {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->*flag = true;
    w->changed.notify_all();
}

// Waits for the count of notifications; false when the stage gave up first.
bool waitFor(Waiter* w, int notifications, bool Waiter::*gaveUp) {
    std::unique_lock<std::mutex> lock(w->mutex);
    w->changed.wait(lock, [&] { return w->notifications >= notifications || w->*gaveUp; });
    return w->notifications >= notifications;
}

// Our lines must not overtake the application's, which Java writes to the same stdout.
void say(const char* line) {
    printf("host: %s\n", line);
    fflush(stdout);
}

// The record's command line, as freeJvmParams expects it: malloc'd copies in a malloc'd array.
void copyCommandLine(JvmParams* params, int argc, char** argv) {
    params->argv = static_cast<char**>(calloc(argc > 0 ? (size_t)argc : 1, sizeof(char*)));
    if (!params->argv)
        return;
    for (int i = 0; i < argc; i++) {
        size_t size = strlen(argv[i]) + 1;
        params->argv[i] = static_cast<char*>(malloc(size));
        if (params->argv[i])
            memcpy(params->argv[i], argv[i], size);
        params->argc = i + 1;
    }
}
} // namespace

int main(int argc, char** argv) {
    // As the launcher starts: the environment file, PATH with the private runtime, options.
    prepareLauncherEnvironment(argc, argv);
    Waiter waiter;
    JvmParams params;
    memset(&params, 0, sizeof params);
    copyCommandLine(&params, argc, argv);
    params.waiter = &waiter;
    params.notifyWaiter = notifyWaiter;

    // Stage 1: the VM, the main class and main; it notifies twice, then parks.
    std::thread mainStage([&] {
        runMainThread(&params);
        stageReturned(&waiter, &Waiter::mainStageReturned);
    });
    if (!waitFor(&waiter, 2, &Waiter::mainStageReturned)) {
        say("the application did not start");
        mainStage.join();
        freeJvmParams(&params);
        return 1;
    }
    say("main has returned");

    // Stage 2: the application object; it notifies once, then parks.
    std::thread appStage([&] {
        createApplicationThread(&params);
        stageReturned(&waiter, &Waiter::appStageReturned);
    });
    bool created = waitFor(&waiter, 3, &Waiter::appStageReturned);
    say(created ? "application object created" : "no application object");

    // Stage 3: three command lines, the second from another thread. One after the other, so
    // that the application receives them in this order.
    char open[] = "open", file[] = "report.txt", print[] = "print", pages[] = "pages 1-3",
         copies[] = "copies=2", close[] = "close";
    char* first[] = {open, file};
    char* second[] = {print, pages, copies};
    char* third[] = {close};
    invokeJvmProcessCmdLine(&params, 2, first);
    std::thread sender([&] { invokeJvmProcessCmdLine(&params, 3, second); });
    sender.join();
    invokeJvmProcessCmdLine(&params, 1, third);
    say("command lines sent");

    // Stage 2 first: stage 1 holds the main class that stage 2 started from.
    if (created)
        signalWaiterEvent(params.createApplWaiter);
    appStage.join();
    signalWaiterEvent(params.mainWaiter);
    mainStage.join();
    say("both stages released");

    // The VM outlives the stages: this thread can still attach to it.
    JavaVM* jvm = params.jvm;
    JNIEnv* env = nullptr;
    if (jvm && jvm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) {
        say(env->FindClass("java/lang/String") ? "the VM is still alive" : "the VM is unusable");
        jvm->DetachCurrentThread();
    }
    freeJvmParams(&params);
    say("done");
    return 0;
}

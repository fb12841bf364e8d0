#include "launcher/launch_sequence.h"

#include "jvm/jvm_options.h"
#include "jvm/jvm_params.h"
#include "jvm/runner.h"
#include "launcher/app_user_model_id.h"
#include "launcher/single_instance.h"
#include "launcher/splash_screen.h"
#include "settings/env_file.h"
#include "settings/options.h"
#include "settings/prog_args.h"
#include "settings/prog_names.h"
#include "support/fatal_error.h"
#include "support/log.h"

int noSplash = 1;

int launcherMain(int argc, char** argv, void* instance, int showCommand) {
    setLogFileNameProvider(getLogFileName);
    // The environment file, PATH and EXTEND_COMMAND_LINE: progArgs is final after this.
    prepareLauncherEnvironment(argc, argv);
    setFatalErrorLogged(hasOption("-doLog"));
    setFatalErrorBoxOff(hasOption("-noErrorBox"));
    // The locale lives in the environment, which no other thread may read while it changes:
    // this comes before the splash's thread and the JVM's.
    const char* coerced = platformCoerceLocale();
    if (coerced && isLogEnabled("createJvm"))
        logMessage(coerced);
    if (char* unreadable = platformDescribeUnreadablePath(getProgBaseDir()))
        fatalError(unreadable);
    // Before the splash: a launch whose command line a running instance took ends here.
    if (handOverToRunningInstance())
        return 0;
    // Before any window, which takes the process's ID when it is made.
    setProcessAppUserModelId();

    // The splash path: the launcher thread runs the application while this thread keeps the
    // splash window's messages going, until the application or the launcher thread ends it.
    if (loadSplashBitmap(instance)) {
        noSplash = 0;
        if (createSplashWindow(instance, showCommand)) {
            if (platformStartThread(launcherThread, nullptr))
                return platformRunMessageLoop(destroySplashWhenFound);
            // No launcher thread: carry on without the splash.
            platformDestroyWindow(splashWindow);
        }
    }

    // The path without a splash: main runs on this primary thread (and the JVM gets "-Xrs" where
    // the platform wants it).
    noSplash = 1;
    launcherThread(nullptr);
    return 0;
}

uint32_t launcherThread(void* parameter) {
    (void)parameter;
    setNoSplash(noSplash);
    runJavaApplication(progArgs.count, progArgs.items, noSplash ? nullptr : splashWatcherThread);
    // Splash path: main has returned and the VM is gone, so the process ends with 0 as it does
    // without a splash; the UI thread's loop returns the quit code.
    if (!noSplash)
        platformPostQuit(0);
    return 0;
}

int runJavaApplication(int argc, char** argv, PlatformThreadRoutine watcherRoutine) {
    JvmParams params;
    clearJvmParams(&params);
    params.argc = argc;
    params.argv = argv;
    params.watcherRoutine = watcherRoutine;
    if (isInstanceOwner())
        return runAsInstance(&params);
    return runMainThread(&params);
}

#include "launcher/launch_sequence.h"

#include "jvm/runner.h"
#include "launcher/jvm_params.h"
#include "launcher/launch_state.h"
#include "settings/env_file.h"

int launcherMain(int argc, char** argv, void* instance, int showCommand) {
    (void)instance;
    (void)showCommand;
    strListAddAll(&progArgs.count, &progArgs.items, argc, argv);
    // The environment file, PATH and EXTEND_COMMAND_LINE: progArgs is final after this.
    loadEnvFile();

    // The path without a splash: the JVM gets "-Xrs" and main runs on this primary thread.
    noSplash = 1;
    launcherThread(nullptr);
    return 0;
}

uint32_t launcherThread(void* parameter) {
    (void)parameter;
    runJavaApplication(progArgs.count, progArgs.items, nullptr);
    return 0;
}

int runJavaApplication(int argc, char** argv, PlatformThreadRoutine watcherRoutine) {
    JvmParams params;
    clearJvmParams(&params);
    params.argc = argc;
    params.argv = argv;
    params.watcherRoutine = watcherRoutine;
    return runMainThread(&params);
}

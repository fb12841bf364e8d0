#include "launcher/launch_sequence.h"

#include "launcher/launch_state.h"

int launcherMain(int argc, char** argv, void* instance, int showCommand) {
    (void)instance;
    (void)showCommand;
    strListAddAll(&progArgs.count, &progArgs.items, argc, argv);
    return 0;
}

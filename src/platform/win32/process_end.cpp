// The Windows JVM ends the process through its own C runtime: nothing of ours is on that path,
// so the JVM's hooks tell the launcher instead.
#include "platform/platform.h"

int platformWatchProcessEnd(void (*exiting)(int code), void (*ending)(int code),
                            void (*aborting)()) {
    (void)exiting;
    (void)ending;
    (void)aborting;
    return 0;
}

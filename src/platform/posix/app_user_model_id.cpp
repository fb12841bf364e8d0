// Linux desktops group windows by WM_CLASS, which the application's toolkit sets.
#include "platform/platform.h"

int platformSetAppUserModelId(const char*) {
    return 0;
}

char* platformGetOwnCompanyName() {
    return nullptr;
}

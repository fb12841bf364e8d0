#include "launcher/launch_state.h"
#include "launcher/jvm_params.h"

StringList progArgs{};
int noSplash = 1;

JvmParams* clearJvmParams(JvmParams* params) {
    if (params)
        *params = JvmParams{};
    return params;
}

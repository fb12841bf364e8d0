#include "jvm/jvm_params.h"

JvmParams* clearJvmParams(JvmParams* params) {
    if (params)
        *params = JvmParams{};
    return params;
}

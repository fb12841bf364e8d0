#include "launcher/app_user_model_id.h"

#include "platform/platform.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/app_user_model_id.h"
#include "support/log.h"

#include <cstdlib>
#include <cstring>

namespace {
const char topic[] = "appUserModelId";
// Windows' bound on the ID.
const size_t maxIdLength = 128;
} // namespace

void setProcessAppUserModelId() {
    char* id = platformGetEnv("APP_USER_MODEL_ID");
    if (!id || !*id) {
        free(id);
        id = nullptr;
        char* company = platformGetOwnCompanyName();
        if (company && *company)
            id = defaultAppUserModelId(company, progEndName);
        free(company);
    }
    bool traced = isLogTopicNamed(topic);
    if (!id) {
        if (traced)
            logMessage("AppUserModelID: none (no APP_USER_MODEL_ID, no CompanyName)");
        return;
    }
    if (strlen(id) > maxIdLength) {
        if (traced)
            logString("AppUserModelID longer than 128 characters, not set", id);
    } else {
        int set = platformSetAppUserModelId(id);
        if (traced)
            logString(set ? "AppUserModelID set" : "AppUserModelID not set here", id);
    }
    free(id);
}

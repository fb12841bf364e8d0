// Where Linux distributions and SDKMAN put Java runtimes.
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__aarch64__)
const char* const platformMachineName = "aarch64";
#else
const char* const platformMachineName = "x86_64";
#endif

char* platformRuntimeParentDirs() {
    std::string dirs = "/usr/lib/jvm:/usr/java:/opt";
    if (char* home = platformGetUserHome()) {
        if (home[0] == '/')
            dirs += std::string(":") + home + "/.sdkman/candidates/java";
        free(home);
    }
    return strdup(dirs.c_str());
}

void platformVisitRegistryStrings(const char* key, int depth, const char* const* names,
                                  int nameCount, void (*visit)(const char* value, void* context),
                                  void* context) {
    (void)key, (void)depth, (void)names, (void)nameCount, (void)visit, (void)context;
}

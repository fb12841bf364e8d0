// Looks up exports of the JVM library as the JVM creation does, with progArgs taken from the
// command line (so -useJreHomeDir and -doLog work as in the launcher). Steered by:
//   LOOKUP_PATH         PATH is set to this first ("<unset>" removes it)
//   LOOKUP_PROCS        comma-separated exports to look up, in order (default: the two
//                       Invocation API functions)
// Prints "result <name>=found" or "result <name>=null" per lookup, then "result PATH=<value>"
// and "result home=<JRE home the library was loaded from>", and with -useJavaVersion a search
// that found nothing prints "result failure=<its message, line breaks as |>".
#include "jvm/java_search.h"
#include "jvm/jvm_library.h"
#include "platform/platform.h"
#include "settings/prog_args.h"
#include "settings/prog_names.h"
#include "support/log.h"
#include "support/strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    setLogFileNameProvider(getLogFileName);
    strListAddAll(&progArgs.count, &progArgs.items, argc, argv);
    if (char* path = platformGetEnv("LOOKUP_PATH")) {
        platformSetEnv("PATH", strcmp(path, "<unset>") == 0 ? nullptr : path);
        free(path);
    }
    char* procsSetting = platformGetEnv("LOOKUP_PROCS");
    std::string procs = procsSetting ? procsSetting : "JNI_GetCreatedJavaVMs,JNI_CreateJavaVM";
    free(procsSetting);
    size_t start = 0;
    while (start <= procs.size()) {
        size_t end = procs.find(',', start);
        if (end == std::string::npos)
            end = procs.size();
        std::string name = procs.substr(start, end - start);
        void* proc = getJvmDllProc(name.c_str());
        printf("result %s=%s\n", name.c_str(), proc ? "found" : "null");
        start = end + 1;
    }
    char* path = platformGetEnv("PATH");
    printf("result PATH=%s\n", path ? path : "<unset>");
    free(path);
    printf("result home=%s\n", getLoadedJreHome() ? getLoadedJreHome() : "<none>");
    if (const char* failure = javaSearchFailure()) {
        std::string oneLine = failure;
        for (char& c : oneLine)
            c = c == '\n' ? '|' : c;
        printf("result failure=%s\n", oneLine.c_str());
    }
    return 0;
}

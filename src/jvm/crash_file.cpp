#include "jvm/crash_file.h"

#include "jvm/jvm_hooks.h"
#include "platform/platform.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const char* const errorFileOption = "-XX:ErrorFile=";

bool setsErrorFile(const char* text) {
    return text && strstr(text, errorFileOption) != nullptr;
}
} // namespace

void addCrashFileOption(StringList* options) {
    if (!options)
        return;
    for (int i = 0; i < options->count; i++)
        if (options->items[i] &&
            strncmp(options->items[i], errorFileOption, strlen(errorFileOption)) == 0)
            return;
    // The JVM reads this variable itself.
    char* toolOptions = platformGetEnv("JAVA_TOOL_OPTIONS");
    bool userSet = setsErrorFile(toolOptions);
    free(toolOptions);
    getProgBaseDir();
    char* dir = userSet || !progEndName ? nullptr : platformGetUserStateDir(progEndName);
    if (!dir)
        return;
    const char separator[2] = {platformDirSeparator, '\0'};
    // The JVM reads '%' as the start of a substitution: a '%' of the path is written "%%".
    char* option = nullptr;
    strSet(&option, errorFileOption);
    for (const char* p = dir; *p; p++) {
        const char one[2] = {*p, '\0'};
        strAppend(&option, *p == '%' ? "%%" : one);
    }
    strAppend(&option, separator);
    strAppend(&option, "hs_err_pid%p.log");
    strListAdd(&options->count, &options->items, option, (const char*)nullptr);
    strFree(&option);

    char pid[16];
    snprintf(pid, sizeof pid, "%lu", (unsigned long)platformGetProcessId());
    char* report = nullptr;
    strSet(&report, dir);
    strAppend(&report, separator);
    strAppend(&report, "hs_err_pid");
    strAppend(&report, pid);
    strAppend(&report, ".log");
    setJvmCrashReport(report);
    if (isLogEnabled("createJvm"))
        logString("A crash report of the JVM would go to", report);
    strFree(&report);
    free(dir);
}

// Drives the log and the fatal-error routine from the command line, one action an argument:
//   log:TEXT  lognull  string:LABEL=TEXT  int:N  int64:N  args  fatal:TEXT  fatalnull
//   syserr:CODE (prints the system's text for the code, or <none>)
// Every other argument is left alone, so options such as -doLog work as in the launcher.
#include "settings/prog_args.h"
#include "settings/prog_names.h"
#include "support/fatal_error.h"
#include "support/log.h"
#include "support/strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
bool takes(const char* arg, const char* action, const char** rest) {
    size_t n = strlen(action);
    if (strncmp(arg, action, n) != 0)
        return false;
    *rest = arg + n;
    return true;
}
} // namespace

int main(int argc, char** argv) {
    setLogFileNameProvider(getLogFileName);
    strListAddAll(&progArgs.count, &progArgs.items, argc, argv);
    for (int i = 1; i < argc; i++) {
        const char* rest = nullptr;
        if (takes(argv[i], "log:", &rest)) {
            logMessage(rest);
        } else if (strcmp(argv[i], "lognull") == 0) {
            logMessage(nullptr);
        } else if (takes(argv[i], "string:", &rest)) {
            const char* eq = strchr(rest, '=');
            char* label = nullptr;
            if (eq) {
                strSet(&label, rest);
                label[eq - rest] = '\0';
            }
            logString(label, eq ? eq + 1 : nullptr);
            strFree(&label);
        } else if (takes(argv[i], "int:", &rest)) {
            logInt("int", (int32_t)strtol(rest, nullptr, 10));
        } else if (takes(argv[i], "int64:", &rest)) {
            logInt64("int64", (int64_t)strtoll(rest, nullptr, 10));
        } else if (strcmp(argv[i], "args") == 0) {
            logArgs(progArgs.count, progArgs.items);
        } else if (strcmp(argv[i], "emptyargs") == 0) {
            logArgs(0, nullptr);
        } else if (takes(argv[i], "fatal:", &rest)) {
            fatalError(rest);
        } else if (strcmp(argv[i], "fatalnull") == 0) {
            fatalError(nullptr);
        } else if (takes(argv[i], "syserr:", &rest)) {
            char* text = nullptr;
            formatSystemError(&text, (uint32_t)strtoul(rest, nullptr, 10));
            printf("syserr[%s]\n", text ? text : "<none>");
            strFree(&text);
        }
    }
    return 0;
}

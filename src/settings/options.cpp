#include "settings/options.h"

#include "settings/prog_args.h"
#include "support/strings.h"

#include <cstring>

namespace {
char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

// "true" and "yes" mean present without a value wherever a value could stand.
int isPresenceWord(const char* text) {
    return strEqualsIgnoreCase(text, "true") || strEqualsIgnoreCase(text, "yes");
}

struct LauncherOption {
    const char* name;
    bool takesValue;
};

// Every option the launcher reads itself. An option without a value is a single word; one
// with a value (given or not) also takes the next word, unless that starts with '-', as
// getOption does.
const LauncherOption launcherOptions[] = {
    {"-doLog", true},
    {"-useJreHomeDir", true},
    {"-useJavaVersion", true},
    {"-useArchJreRootDir", true},
    {"-makeAbsolutePaths", false},
    {"-makeRelativePaths", false},
    {"-useMaxMemJvm", true},
    {"-noXmxTest", false},
    {"-reserveExtraJvmMem", true},
    {"-autoXmsRatio", true},
    {"-singleInstance", false},
    {"-useAppCds", false},
    {"-noErrorBox", false},
    {"-hideLauncherOptions", false},
};
} // namespace

int findArg(const char* name, char** following) {
    if (!name || !progArgs.items)
        return 0;
    for (int i = 0; i < progArgs.count; i++) {
        if (!strEqualsIgnoreCase(progArgs.items[i], name))
            continue;
        if (following) {
            *following = nullptr;
            if (i + 1 < progArgs.count)
                strSet(following, progArgs.items[i + 1]);
        }
        return 1;
    }
    return 0;
}

int getOption(const char* name, char** value) {
    if (!name || !*name)
        return 0;
    if (findArg(name, value)) {
        if (!value || !*value)
            return 1;
        if (((*value)[0] == '-') || isPresenceWord(*value))
            strFree(value);
        return 1;
    }
    char* envName = nullptr;
    strSet(&envName, name + 1);
    for (char* p = envName; p && *p; p++)
        *p = asciiUpper(*p);
    char* envValue = nullptr;
    int present = envName && getEnv(&envValue, envName) != nullptr;
    strFree(&envName);
    if (!present)
        return 0;
    if (value) {
        if (isPresenceWord(envValue))
            strFree(&envValue);
        *value = envValue;
    } else {
        strFree(&envValue);
    }
    return 1;
}

int getOptionValue(const char* name, char** value) {
    if (!value)
        return 0;
    return getOption(name, value) && *value != nullptr;
}

int hasOption(const char* name) {
    return getOption(name, nullptr);
}

int isLogEnabled(const char* topic) {
    char* value = nullptr;
    if (!getOption("-doLog", &value))
        return 0;
    if (!value)
        return 1;
    int enabled = strEqualsIgnoreCase(value, topic);
    strFree(&value);
    return enabled;
}

int isLogTopicNamed(const char* topic) {
    char* value = nullptr;
    if (!getOption("-doLog", &value) || !value)
        return 0;
    int named = strEqualsIgnoreCase(value, topic);
    strFree(&value);
    return named;
}

int isLoggingOn() {
    char* value = nullptr;
    if (!getOption("-doLog", &value))
        return 0;
    int on = !value || *value;
    strFree(&value);
    return on;
}

int isHidingLauncherOptions() {
    return hasOption("-hideLauncherOptions");
}

int launcherOptionWords(int argc, char* const* argv, int index) {
    if (!argv || index < 0 || index >= argc || !argv[index])
        return 0;
    for (const LauncherOption& option : launcherOptions) {
        if (!strEqualsIgnoreCase(argv[index], option.name))
            continue;
        const char* next = index + 1 < argc ? argv[index + 1] : nullptr;
        return option.takesValue && next && next[0] != '-' ? 2 : 1;
    }
    return 0;
}

void selectMainArguments(int argc, char* const* argv, StringList* arguments) {
    if (!arguments || !argv)
        return;
    int hide = isHidingLauncherOptions();
    for (int i = 1; i < argc; i++) {
        if (int skip = hide ? launcherOptionWords(argc, argv, i) : 0) {
            i += skip - 1;
            continue;
        }
        strListAdd(&arguments->count, &arguments->items, argv[i], (const char*)nullptr);
    }
}

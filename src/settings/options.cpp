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

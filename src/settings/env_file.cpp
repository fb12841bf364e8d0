// Start-up's environment step: the environment file, the PATH prefix, EXTEND_COMMAND_LINE.
#include "settings/env_file.h"

#include "platform/platform.h"
#include "settings/class_path.h"
#include "settings/env_file_reader.h"
#include "settings/java_options.h"
#include "settings/options.h"
#include "settings/prog_args.h"
#include "settings/prog_names.h"
#include "settings/word_expansion.h"
#include "support/log.h"
#include "support/strings.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
void appendChar(char** text, char c) {
    const char one[2] = {c, '\0'};
    strAppend(text, one);
}

// Adds one element to a list, with the list separator before it unless the list is empty.
// No element is ever empty: an empty element of PATH would mean the current directory on Linux.
void appendElement(char** list, const char* first, const char* second = nullptr,
                   const char* third = nullptr) {
    if (*list && **list)
        appendChar(list, platformListSeparator);
    const char* parts[] = {first, second, third};
    for (const char* part : parts)
        if (part)
            strAppend(list, part);
}

// EXTEND_COMMAND_LINE is our own ';' list on every platform; the others are system lists.
char separatorOf(const char* name) {
    return strcmp(name, "EXTEND_COMMAND_LINE") == 0 ? ';' : platformListSeparator;
}

// "..\lib\<name>": a private runtime home, relative to the launcher's directory.
char* installRuntimeHome(char** home, const char* name) {
    strFree(home);
    strSet(home, "..");
    appendChar(home, platformDirSeparator);
    strAppend(home, "lib");
    appendChar(home, platformDirSeparator);
    strAppend(home, name);
    return *home;
}

void extendCommandLine() {
    char* extension = nullptr;
    if (!getEnv(&extension, "EXTEND_COMMAND_LINE"))
        return;
    char* run = extension;
    for (;;) {
        while (*run == ';')
            run++;
        char* end = run;
        while (*end && *end != ';')
            end++;
        if (end == run)
            break;
        char terminator = *end;
        *end = '\0';
        // An argument may name the installation or the user's directories.
        char* word = expandWord(run);
        if (word)
            strListAdd(&progArgs.count, &progArgs.items, word, (const char*)nullptr);
        free(word);
        if (!terminator)
            break;
        run = end + 1;
    }
    strFree(&extension);
}
} // namespace

void loadEnvFile() {
    getProgBaseDir();
    if (char* text = readEnvText(getEnvFileName())) {
        char* userJavaOptions = platformGetEnv(javaOptionsVariable);
        applyEnvText(text);
        free(text);
        holdEnvFileJavaOptions(userJavaOptions);
        free(userJavaOptions);
    }
    setupPath();
    extendCommandLine();
}

void prepareLauncherEnvironment(int argc, char** argv) {
    static std::atomic<bool> prepared{false};
    if (prepared.exchange(true))
        return;
    setLogFileNameProvider(getLogFileName);
    if (argv && argc > 0)
        strListAddAll(&progArgs.count, &progArgs.items, argc, argv);
    loadEnvFile();
}

void setEnv(const char* name, const char* value) {
    if (!name)
        return;
    platformSetEnv(name, value ? value : "");
}

void prependEnv(const char* name, const char* value) {
    if (!name)
        return;
    char* combined = nullptr;
    strSet(&combined, value ? value : "");
    char* current = nullptr;
    // An empty current value adds no separator, which would leave an empty element behind.
    if (getEnv(&current, name) && *current) {
        appendChar(&combined, separatorOf(name));
        strAppend(&combined, current);
    }
    if (combined)
        setEnv(name, combined);
    strFree(&current);
    strFree(&combined);
}

void setupPath() {
    const char* baseDir = getProgBaseDir();
    if (!baseDir)
        baseDir = "";
    char* prefix = nullptr;
    strSet(&prefix, "");
    char* archRoot = nullptr;
    if (getOptionValue("-useArchJreRootDir", &archRoot) && *archRoot) {
        char* home = nullptr;
        strSet(&home, archRoot);
        appendChar(&home, platformDirSeparator);
        strAppend(&home, "java_amd64");
        appendElement(&prefix, archRoot[0] == '.' ? baseDir : nullptr, home);
        strFree(&home);
    }
    strFree(&archRoot);
    char* home = nullptr;
    appendElement(&prefix, baseDir, installRuntimeHome(&home, "java_amd64"));
    appendElement(&prefix, baseDir, installRuntimeHome(&home, "java"));
    strFree(&home);
    // Read after the runtime homes: getLibraryPath may rebuild the base directory string.
    const char* libraryPath = getLibraryPath();
    if (libraryPath && *libraryPath)
        appendElement(&prefix, libraryPath);
    prependEnv("PATH", prefix);
    strFree(&prefix);
}

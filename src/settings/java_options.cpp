#include "settings/java_options.h"

#include "platform/platform.h"
#include "settings/options.h"
#include "settings/word_expansion.h"
#include "support/fatal_error.h"
#include "support/log.h"

#include <cstdio>
#include <cstring>

const char javaOptionsVariable[] = "JDK_JAVA_OPTIONS";

namespace {
const char topic[] = "javaOptions";
const char* const variable = javaOptionsVariable;

// The environment file's value, once holdEnvFileJavaOptions took it out of the environment.
char* envFileText = nullptr;
bool envFileSetIt = false;

// Refused by the java command too: they name the main class or end it without running main.
const char* const refusedOptions[] = {
    "-jar",      "-m",           "--module",       "-h",        "-help",
    "-?",        "--help",       "--help-extra",   "-X",        "-version",
    "--version", "-fullversion", "--full-version", "--dry-run",
};
// The java command's own: the launcher has no such step.
const char* const unsupportedOptions[] = {
    "-showversion", "--show-version",     "--list-modules", "--describe-module",
    "-d",           "--validate-modules", "--source",       "--disable-@files",
};
const char* const unsupportedPrefixes[] = {"-splash:", "-XshowSettings"};
// Options whose value may follow as the next word; the JVM takes them as "name=value".
const char* const valueOptions[] = {
    "--add-opens",
    "--add-exports",
    "--add-reads",
    "--add-modules",
    "--limit-modules",
    "--module-path",
    "--upgrade-module-path",
    "--patch-module",
    "--enable-native-access",
    "-p",
};
// The installation sets the class path, as the jar does under "java -jar": dropped, with
// their value.
const char* const classPathOptions[] = {"-cp", "-classpath", "--class-path"};
// Ignored by the java command.
const char* const ignoredOptions[] = {"-server", "-client"};

// Where the words being read come from: the variable or the user's file, for the messages.
const char* source = "environment variable JDK_JAVA_OPTIONS";
const char* sourceLabel = variable;
// The text being read, for the log line of a refusal.
const char* rawText = nullptr;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <size_t N> bool isOneOf(const char* word, const char* const (&list)[N]) {
    for (const char* entry : list)
        if (strcmp(word, entry) == 0)
            return true;
    return false;
}

// The option's name: a word "--name=value" is refused by its name.
bool nameIsOneOf(const char* word, const char* const* list, size_t n) {
    const char* equals = strchr(word, '=');
    size_t length =
        equals && word[0] == '-' && word[1] == '-' ? (size_t)(equals - word) : strlen(word);
    for (size_t i = 0; i < n; i++)
        if (strlen(list[i]) == length && strncmp(word, list[i], length) == 0)
            return true;
    return false;
}

// The format has two %s: the word and where it comes from, in the order given.
[[noreturn]] void refuseJavaOption(const char* format, const char* first, const char* second) {
    // Room for a whole word of the environment file, or a line of the user's file and its path.
    char message[4096];
    snprintf(message, sizeof message, format, first, second);
    logString(sourceLabel, rawText);
    fatalError(message);
}

void addOption(StringList* options, const char* option) {
    strListAdd(&options->count, &options->items, option, (const char*)nullptr);
    if (isLogEnabled(topic)) {
        char* label = nullptr;
        strSet(&label, "JVM option from ");
        strAppend(&label, sourceLabel);
        logString(label, option);
        strFree(&label);
    }
}

void logIgnored(const char* why, const char* word) {
    char* label = nullptr;
    strSet(&label, "Ignored in ");
    strAppend(&label, sourceLabel);
    strAppend(&label, why);
    logString(label, word);
    strFree(&label);
}

// Checks and adds the words, read as the java command reads JDK_JAVA_OPTIONS.
void addJavaOptionWords(const StringList* list, StringList* options) {
    const StringList& words = *list;
    for (int i = 0; i < words.count; i++) {
        const char* word = words.items[i];
        if (word[0] == '@')
            refuseJavaOption("Option %s: argument files are not supported in %s", word, source);
        if (word[0] != '-')
            refuseJavaOption("Cannot specify main class in %s (%s)", source, word);
        if (nameIsOneOf(word, refusedOptions, sizeof refusedOptions / sizeof *refusedOptions))
            refuseJavaOption("Option %s is not allowed in %s", word, source);
        bool unsupported = nameIsOneOf(word, unsupportedOptions,
                                       sizeof unsupportedOptions / sizeof *unsupportedOptions);
        for (const char* prefix : unsupportedPrefixes)
            unsupported = unsupported || strncmp(word, prefix, strlen(prefix)) == 0;
        if (unsupported)
            refuseJavaOption("Option %s of the java command is not supported in %s", word, source);
        if (strncmp(word, "--class-path=", 13) == 0) {
            logIgnored(": the installation sets the class path", word);
            continue;
        }
        bool classPath = isOneOf(word, classPathOptions);
        if (classPath || isOneOf(word, valueOptions)) {
            if (i + 1 >= words.count)
                refuseJavaOption("Option %s needs a value in %s", word, source);
            i++;
            if (classPath) {
                logIgnored(": the installation sets the class path", words.items[i]);
                continue;
            }
            char* joined = nullptr;
            strSet(&joined, strcmp(word, "-p") == 0 ? "--module-path" : word);
            strAppend(&joined, "=");
            char* value = expandWord(words.items[i]);
            strAppend(&joined, value);
            strFree(&value);
            addOption(options, joined);
            strFree(&joined);
            continue;
        }
        if (isOneOf(word, ignoredOptions)) {
            logIgnored(", as the java command does", word);
            continue;
        }
        char* option = expandWord(word);
        addOption(options, option);
        strFree(&option);
    }
}
} // namespace

int splitJavaOptions(const char* text, StringList* words) {
    if (!text || !words)
        return 0;
    StringList found{};
    const char* p = text;
    for (;;) {
        while (*p && isBlank(*p))
            p++;
        if (!*p)
            break;
        StrBuilder word{};
        strBuilderAppend(&word, "");
        while (*p && !isBlank(*p)) {
            if (*p == '"' || *p == '\'') {
                const char* close = strchr(p + 1, *p);
                if (!close) {
                    strBuilderFree(&word);
                    strListFree(&found.count, &found.items);
                    return 0;
                }
                for (const char* q = p + 1; q < close; q++)
                    strBuilderAppendChar(&word, *q);
                p = close + 1;
            } else {
                strBuilderAppendChar(&word, *p++);
            }
        }
        char* held = nullptr;
        strBuilderRelease(&word, &held);
        if (held)
            strListAdd(&found.count, &found.items, held, (const char*)nullptr);
        strFree(&held);
    }
    strListAddAll(&words->count, &words->items, found.count, found.items);
    strListFree(&found.count, &found.items);
    return 1;
}

void holdEnvFileJavaOptions(const char* userValue) {
    char* now = nullptr;
    getEnv(&now, variable);
    bool same = now && userValue ? strcmp(now, userValue) == 0 : !now && !userValue;
    if (!same) {
        strSet(&envFileText, now ? now : "");
        envFileSetIt = true;
        // A null value removes the variable.
        platformSetEnv(variable, userValue);
        if (isLogEnabled(topic))
            logString("JDK_JAVA_OPTIONS from the environment file, for this JVM alone",
                      envFileText);
    }
    strFree(&now);
}

void addJdkJavaOptions(StringList* options) {
    if (!options)
        return;
    char* text = nullptr;
    if (envFileSetIt)
        strSet(&text, envFileText);
    else if (!getEnv(&text, variable))
        return;
    // The java command prints a "Picked up" line; the launcher says it in its log only.
    if (isLogEnabled(topic))
        logString("Picked up JDK_JAVA_OPTIONS", text);
    rawText = text;
    StringList words{};
    if (!splitJavaOptions(text, &words)) {
        logString("JDK_JAVA_OPTIONS", rawText);
        fatalError("Unmatched quote in environment variable JDK_JAVA_OPTIONS");
    }
    addJavaOptionWords(&words, options);
    strListFree(&words.count, &words.items);
    rawText = nullptr;
    strFree(&text);
}

void addJavaOptionLines(const char* fileName, const StringList* lines, StringList* options) {
    if (!fileName || !lines || !options)
        return;
    char* where = nullptr;
    strSet(&where, "the file ");
    strAppend(&where, fileName);
    source = where;
    sourceLabel = fileName;
    StringList words{};
    for (int i = 0; i < lines->count; i++) {
        const char* line = lines->items[i];
        rawText = line;
        // One option a line; an option that takes its value as the next word may have it on
        // the same line.
        const char* blank = line;
        while (*blank && !isBlank(*blank))
            blank++;
        const char* value = blank;
        while (*value && isBlank(*value))
            value++;
        char* name = nullptr;
        strSet(&name, line);
        if (name)
            name[blank - line] = '\0';
        // A refused option is refused by its name, whatever follows it.
        if (*value && name &&
            (isOneOf(name, valueOptions) || isOneOf(name, classPathOptions) ||
             isOneOf(name, refusedOptions) || isOneOf(name, unsupportedOptions)))
            strListAdd(&words.count, &words.items, name, value, (const char*)nullptr);
        else
            strListAdd(&words.count, &words.items, line, (const char*)nullptr);
        strFree(&name);
        // Checked line by line, so that a refusal shows its own line.
        addJavaOptionWords(&words, options);
        strListFree(&words.count, &words.items);
    }
    rawText = nullptr;
    source = "environment variable JDK_JAVA_OPTIONS";
    sourceLabel = variable;
    strFree(&where);
}

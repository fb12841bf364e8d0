#include "settings/user_vm_options.h"

#include "platform/platform.h"
#include "settings/java_options.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Far more than any list of JVM options; a bigger file is read up to here.
const uint64_t maxFileSize = 1024 * 1024;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The lines of the text that hold an option, without blanks around them.
void optionLines(const char* text, size_t length, StringList* lines) {
    const char* end = text + length;
    for (const char* line = text; line < end;) {
        const char* lineEnd = (const char*)memchr(line, '\n', (size_t)(end - line));
        if (!lineEnd)
            lineEnd = end;
        const char* start = line;
        const char* stop = lineEnd;
        while (start < stop && isBlank(*start))
            start++;
        while (stop > start && isBlank(stop[-1]))
            stop--;
        if (start < stop && *start != '#') {
            char* option = (char*)malloc((size_t)(stop - start) + 1);
            if (option) {
                memcpy(option, start, (size_t)(stop - start));
                option[stop - start] = '\0';
                strListAdd(&lines->count, &lines->items, option, (const char*)nullptr);
                free(option);
            }
        }
        line = lineEnd + 1;
    }
}
} // namespace

char* userVmOptionsPath() {
    getProgBaseDir();
    if (!progEndName || !*progEndName)
        return nullptr;
    char* dir = platformGetUserConfigDir(progEndName);
    if (!dir)
        return nullptr;
    const char separator[2] = {platformDirSeparator, '\0'};
    char* path = nullptr;
    strSet(&path, dir);
    free(dir);
    strAppend(&path, separator);
    strAppend(&path, progEndName);
    strAppend(&path, ".vmoptions");
    return path;
}

void addUserVmOptions(StringList* options) {
    if (!options)
        return;
    char* path = userVmOptionsPath();
    uint64_t size = 0;
    PlatformReadFile* file = path ? platformOpenReadFile(path, &size) : nullptr;
    if (isLoggingOn())
        logString(file ? "User's JVM options file" : "User's JVM options file (there is none)",
                  path ? path : "(no settings directory)");
    if (!file) {
        strFree(&path);
        return;
    }
    if (size > maxFileSize) {
        logString("Read up to 1 MiB of", path);
        size = maxFileSize;
    }
    char* text = (char*)malloc((size_t)size + 1);
    StringList lines{};
    if (text && (size == 0 || platformReadFileAt(file, 0, text, (size_t)size)))
        optionLines(text, (size_t)size, &lines);
    else
        logString("Cannot read", path);
    free(text);
    platformCloseReadFile(file);
    addJavaOptionLines(path, &lines, options);
    strListFree(&lines.count, &lines.items);
    strFree(&path);
}

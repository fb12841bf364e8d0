#include "settings/word_expansion.h"

#include "platform/platform.h"
#include "settings/prog_names.h"
#include "support/strings.h"

#include <cstdlib>
#include <cstring>

namespace {
// The installation's root: the directory above the launcher's own.
char* installRoot(char** holder) {
    strSet(holder, getProgBaseDir());
    if (!*holder)
        return nullptr;
    char* text = *holder;
    size_t length = strlen(text);
    while (length > 0 && (text[length - 1] == '/' || text[length - 1] == '\\'))
        text[--length] = '\0';
    char* last = nullptr;
    for (char* p = text; *p; p++)
        if (*p == '/' || *p == '\\')
            last = p;
    if (last)
        *(last == text ? last + 1 : last) = '\0';
    return *holder;
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// "APPDIR" or "HOME" as a whole name, as a shell reads "$NAME": "$HOMEDIR" is neither.
size_t bareNameLength(const char* text) {
    static const char* const names[] = {"APPDIR", "HOME"};
    for (const char* name : names) {
        size_t length = strlen(name);
        if (strncmp(text, name, length) == 0 && !isNameChar(text[length]))
            return length;
    }
    return 0;
}

void appendNamed(StrBuilder* out, const char* name, size_t length) {
    if (length == 6 && strncmp(name, "APPDIR", 6) == 0) {
        char* root = nullptr;
        strBuilderAppend(out, installRoot(&root) ? root : "");
        strFree(&root);
        return;
    }
    char* value = nullptr;
    if (length == 4 && strncmp(name, "HOME", 4) == 0) {
        value = platformGetUserHome();
    } else {
        char* variable = nullptr;
        strSet(&variable, name);
        if (variable) {
            variable[length] = '\0';
            value = platformGetEnv(variable);
        }
        strFree(&variable);
    }
    strBuilderAppend(out, value ? value : "");
    free(value);
}
} // namespace

char* expandWord(const char* word) {
    if (!word)
        return nullptr;
    StrBuilder out{};
    strBuilderAppend(&out, "");
    for (const char* p = word; *p;) {
        if (*p != '$') {
            strBuilderAppendChar(&out, *p++);
            continue;
        }
        if (p[1] == '$') {
            strBuilderAppendChar(&out, '$');
            p += 2;
        } else if (size_t length = bareNameLength(p + 1)) {
            appendNamed(&out, p + 1, length);
            p += 1 + length;
        } else if (p[1] == '{' && p[2] != '}' && strchr(p + 2, '}')) {
            const char* close = strchr(p + 2, '}');
            appendNamed(&out, p + 2, (size_t)(close - (p + 2)));
            p = close + 1;
        } else {
            strBuilderAppendChar(&out, *p++);
        }
    }
    char* result = nullptr;
    strBuilderRelease(&out, &result);
    return result;
}

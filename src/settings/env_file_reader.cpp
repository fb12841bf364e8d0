// Reading and parsing the environment file. Every buffer has a fixed size; input beyond it is
// cut at the bound and logged, so an oversized file or field never writes past a buffer.
#include "settings/env_file_reader.h"

#include "settings/env_file.h"
#include "settings/main_module.h"
#include "support/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool endsField(char c, TokenMode mode) {
    return mode == tokenWord ? isBlank(c) : c == '\n';
}

bool startsComment(const char* text) {
    return text[0] == '#' || (text[0] == '/' && text[1] == '/');
}
} // namespace

int readToken(const char* text, int position, char* dest, int destSize, TokenMode mode) {
    if (dest && destSize > 0)
        dest[0] = '\0';
    if (!text || position < 0)
        return -1;
    int pos = position;
    int copied = 0;
    while (text[pos] && !endsField(text[pos], mode)) {
        if (dest && copied < destSize - 1)
            dest[copied++] = text[pos];
        pos++;
    }
    int length = pos - position;
    if (dest && destSize > 0) {
        dest[copied] = '\0';
        // The rest of an overlong field is skipped with it, never read as the next field.
        if (copied < length) {
            // The start of the field tells which one it was; the whole would flood the log.
            char line[128];
            snprintf(line, sizeof line, "readToken: field longer than %d bytes cut: %.40s...",
                     destSize - 1, dest);
            logMessage(line);
        }
    }
    while (text[pos] && isBlank(text[pos]))
        pos++;
    if (length == 0 && !text[pos])
        return -1;
    return pos;
}

char* readEnvText(const char* fileName) {
    if (!fileName)
        return nullptr;
    // Binary, with CR LF folded to LF here: the same text on both targets, and a Ctrl-Z in the
    // file is not taken for its end.
    FILE* file = fopen(fileName, "rb");
    if (!file)
        return nullptr;
    char* text = (char*)malloc(envFileTextSize);
    if (!text) {
        fclose(file);
        return nullptr;
    }
    const int limit = envFileTextSize - 2; // room for the line feed and the terminator
    int length = 0;
    bool cut = false;
    int c;
    while ((c = fgetc(file)) != EOF) {
        if (c == '\r') {
            int next = fgetc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                ungetc(next, file);
        }
        if (length >= limit) {
            cut = true;
            break;
        }
        text[length++] = (char)c;
    }
    fclose(file);
    text[length++] = '\n';
    text[length] = '\0';
    if (cut) {
        char label[96];
        snprintf(label, sizeof label, "loadEnvFile: text longer than %d bytes cut", limit);
        logString(label, fileName);
    }
    return text;
}

void applyEnvText(const char* text) {
    if (!text)
        return;
    char keyword[envFieldSize];
    char name[envFieldSize];
    char value[envFieldSize];
    int pos = 0;
    while (text[pos] && isBlank(text[pos]))
        pos++;
    while (pos >= 0 && text[pos]) {
        if (startsComment(text + pos)) {
            pos = readToken(text, pos, nullptr, 0, tokenRestOfLine);
            continue;
        }
        if ((pos = readToken(text, pos, keyword, envFieldSize, tokenWord)) < 0)
            break;
        if ((pos = readToken(text, pos, name, envFieldSize, tokenWord)) < 0)
            break;
        if ((pos = readToken(text, pos, value, envFieldSize, tokenRestOfLine)) < 0)
            break;
        if (strcmp(keyword, "set") == 0 && strcmp(name, mainModuleVariable) == 0)
            holdMainModule(value);
        else if (strcmp(keyword, "set") == 0)
            setEnv(name, value);
        else if (strcmp(keyword, "add") == 0)
            prependEnv(name, value);
    }
}

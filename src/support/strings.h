// Dynamic strings (a heap string that may be absent) and string lists (a count and an array
// of owned strings). Operations take the holder's address and may reallocate.
#pragma once

#include <cstddef>
#include <jni.h>

struct StringList {
    int count;
    char** items;
};

// A string under construction that keeps its length and spare room, so that each append costs
// the appended text only (strAppend measures and reallocates the whole string every time).
// Start from {}; after a failed allocation the text is null and appends do nothing.
struct StrBuilder {
    char* text;
    size_t length;
    size_t capacity;
    bool failed;
};

void strBuilderAppend(StrBuilder* builder, const char* text);
void strBuilderAppendChar(StrBuilder* builder, char c);
// Hands the text (null after a failure) to the holder, replacing what it held; the builder is
// empty again.
char* strBuilderRelease(StrBuilder* builder, char** holder);
void strBuilderFree(StrBuilder* builder);
// Takes over the holder's string to append to it; the holder is left null.
void strBuilderAdopt(StrBuilder* builder, char** holder);

char* strSet(char** holder, const char* text);
char* strAppend(char** holder, const char* text);
void strFree(char** holder);

// ASCII letters compared without regard to case, whatever the locale (names in files and on
// command lines). Null never equals anything.
int strEqualsIgnoreCase(const char* a, const char* b);
// The first n bytes of each, which must both be that long.
int strEqualsIgnoreCaseN(const char* a, const char* b, size_t n);

// The texts end with a null.
int strListAdd(int* count, char*** items, ...);
int strListAddAll(int* count, char*** items, int n, char* const* vector);
// Adds each part of text between separators, empty parts included; 0 when out of memory or
// text is null.
int strListSplit(int* count, char*** items, const char* text, char separator);
// Adds one item made of the pieces one after another (a null piece adds nothing): an option
// such as "-D" name "=" value. 0 when out of memory or list is null.
int strListAddJoined(StringList* list, const char* first, const char* second = nullptr,
                     const char* third = nullptr, const char* fourth = nullptr);
int strListRemoveAt(int index, int* count, char** items);
void strListFree(int* count, char*** items);

char* joinArgs(char** holder, int n, char* const* vector);
char* joinJvmOptions(char** holder, int n, const JavaVMOption* options);

char* getEnv(char** holder, const char* name);
char* getModuleFileName(char** holder);

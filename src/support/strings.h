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

// The texts end with a null.
int strListAdd(int* count, char*** items, ...);
int strListAddAll(int* count, char*** items, int n, char* const* vector);
int strListRemoveAt(int index, int* count, char** items);
void strListFree(int* count, char*** items);

char* joinArgs(char** holder, int n, char* const* vector);
char* joinJvmOptions(char** holder, int n, const JavaVMOption* options);

char* getEnv(char** holder, const char* name);
char* getModuleFileName(char** holder);

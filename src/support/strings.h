// Dynamic strings (a heap string that may be absent) and string lists (a count and an array
// of owned strings). Operations take the holder's address and may reallocate.
#pragma once

#include <jni.h>

struct StringList {
    int count;
    char** items;
};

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

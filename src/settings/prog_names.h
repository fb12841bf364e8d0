// The program's file names, derived from the executable's own path: bin/Tool.exe names the
// application Tool, whose files lie in the installation beside bin.
#pragma once

// Module strings: returned as they are; the caller must not free them.
extern char* progBaseName;
extern char* progBaseDir;
extern char* progEndName;

char* getProgBaseName();
void setProgBaseName(const char* name);
char* getProgBaseDir();
void splitPath(char* path, char** endName);
char* getEnvFileName();
char* getJarFileName();
char* getSplashFileName();
// <base name>.log.txt beside the executable; null while the base name is unknown. The log's
// file name provider.
const char* getLogFileName();

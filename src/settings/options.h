// Option lookup: an option is found among progArgs or, failing that, in its environment form
// (the name without its '-', upper-cased). Nothing is cached; every call searches anew.
#pragma once

#include "support/strings.h"

int findArg(const char* name, char** following);
int getOption(const char* name, char** value);
int getOptionValue(const char* name, char** value);
int hasOption(const char* name);
int isLogEnabled(const char* topic);
// "-doLog" naming this topic: for our own topics, which a plain "-doLog" leaves out.
int isLogTopicNamed(const char* topic);
// "-doLog" given, with or without a topic: the user asked for a trace.
int isLoggingOn();

// "-hideLauncherOptions": the launcher's own options and their values stay away from main.
int isHidingLauncherOptions();
// How many words at argv[index] are one of the launcher's own options with its value, read as
// getOption reads them: 0 when the word is no such option.
int launcherOptionWords(int argc, char* const* argv, int index);
// The arguments main gets: the words after the program path, without the launcher's own
// options while they are hidden. The list holds copies; the caller frees it.
void selectMainArguments(int argc, char* const* argv, StringList* arguments);

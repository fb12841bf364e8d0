// Option lookup: an option is found among progArgs or, failing that, in its environment form
// (the name without its '-', upper-cased). Nothing is cached; every call searches anew.
#pragma once

int findArg(const char* name, char** following);
int getOption(const char* name, char** value);
int getOptionValue(const char* name, char** value);
int hasOption(const char* name);
int isLogEnabled(const char* topic);
// "-doLog" naming this topic: for our own topics, which a plain "-doLog" leaves out.
int isLogTopicNamed(const char* topic);
// "-doLog" given, with or without a topic: the user asked for a trace.
int isLoggingOn();

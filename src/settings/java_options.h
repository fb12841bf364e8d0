// JDK_JAVA_OPTIONS: options for the JVM alone, never for main, read as the java command reads
// the variable, with $APPDIR standing for the installation's root directory.
#pragma once

#include "support/strings.h"

// Splits the text as the java command does: white space separates, and a pair of single or
// double quotes keeps what lies between them (the quotes themselves go). Returns 0, leaving
// words as it was, when a quote has no partner.
int splitJavaOptions(const char* text, StringList* words);

// Appends the variable's options, in its order, in the form the JVM takes ("--add-opens x"
// becomes "--add-opens=x"). What the java command refuses there (a main class, -jar, the
// options that end it without running main) and the java command's own options that the
// launcher cannot honour end the process with a message and exit code -1.
void addJdkJavaOptions(StringList* options);

// The options of the user's own file, one a line (without its comments and blank lines), with
// the checks and forms of addJdkJavaOptions; "--add-opens x" on one line is one option. A
// refusal names the file.
void addJavaOptionLines(const char* fileName, const StringList* lines, StringList* options);

// The variable's name.
extern const char javaOptionsVariable[];

// Called after the environment file: a JDK_JAVA_OPTIONS that the file set (its value now differs
// from userValue, the value before the file, null when unset) is kept for this launch's JVM and
// the process environment gets the user's value back. Children, the application's own java
// among them, inherit only what the user set, as they do under java.
void holdEnvFileJavaOptions(const char* userValue);

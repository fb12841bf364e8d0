// "-useJavaVersion RANGE": the JVM library comes from the first place that has a runtime of a
// fitting version and machine: the private runtime, -useJreHomeDir, JAVA_HOME, PATH (each
// entry, and its parent when the entry is a runtime's bin), JAVA_SEARCH_DIRS, then the runtimes
// the system registers (the newest that fits). Without the option nothing here runs.
#pragma once

// Whether the option is given (on the command line or as USEJAVAVERSION).
int isJavaSearchOn();

// Runs the search once and loads the chosen runtime's library (jvm_library.h then answers
// from it). 1 when one is loaded; 0 when none fits, and javaSearchFailure says why.
int searchJavaRuntime();

// The message for the user when the search found nothing that fits: what the application
// needs, every runtime found and why it does not fit, and JAVA_DOWNLOAD_URL when set. Null
// while the search has not failed.
const char* javaSearchFailure();

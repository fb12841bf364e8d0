// The kit's --java-options: JDK_JAVA_OPTIONS in the installation's environment file.
#pragma once

#include <string>

// The value fits on one line of the environment file and its quotes pair up.
int checkJavaOptions(const char* options);
// Writes the environment file to dest: the --env-file's text (null: none), then the line that
// sets JDK_JAVA_OPTIONS (null options: none), which therefore wins over one in that file.
int writeEnvFile(const char* envFile, const char* options, const std::string& dest);

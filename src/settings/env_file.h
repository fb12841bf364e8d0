// The environment file, PATH set-up and EXTEND_COMMAND_LINE: start-up's second step.
#pragma once

void loadEnvFile();
// The whole step for a process: the arguments become progArgs (the options' first source),
// then loadEnvFile. Only the first call of a process acts. C linkage: the embedding library
// exports it, so that a host finds the installation's runtime as the launcher does.
extern "C" void prepareLauncherEnvironment(int argc, char** argv);
// Sets the variable in the process environment and in the C runtime's copy.
void setEnv(const char* name, const char* value);
// Puts the value in front of the variable's current value, with the list separator between
// (';' for EXTEND_COMMAND_LINE on every platform); a missing or empty variable gets the value
// alone, so no empty element is left behind.
void prependEnv(const char* name, const char* value);
void setupPath();

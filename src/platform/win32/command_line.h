// Command lines for CreateProcessA.
#pragma once

#include <string>

// The arguments joined by spaces, each quoted so that the C runtime's parser (the rules of
// CommandLineToArgvW) reads it back unchanged.
std::string quotedCommandLine(const char* const* argv);

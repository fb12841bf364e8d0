// What the kit tool tells its user: errors and warnings on stderr, progress on stdout, each
// line starting with the tool's name.
#pragma once

#include <string>
#include <vector>

// Prints "launcher-kit: error: <text>" and returns 0, so that a check can end with it.
int kitError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kitWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kitNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

// With quiet set, notes and steps are left out; warnings and errors never are.
void kitSetQuiet(bool quiet);
// A step's line is printed as it starts; kitStepEnd ends it with the seconds it took (on a
// line of its own when something was printed in between).
void kitStepStart(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kitStepEnd();
// Every warning printed so far, for the closing summary.
const std::vector<std::string>& kitWarnings();

// What the kit tool tells its user: errors and warnings on stderr, progress on stdout, each
// line starting with the tool's name.
#pragma once

// Prints "launcher-kit: error: <text>" and returns 0, so that a check can end with it.
int kitError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kitWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kitNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

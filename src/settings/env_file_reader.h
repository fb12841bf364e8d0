// The environment file's reader: the text with its fixed bounds, and the field reader.
#pragma once

// The whole text, with the line feed and terminator the reader appends.
const int envFileTextSize = 50000;
// One keyword, name, value or comment line, with its terminator.
const int envFieldSize = 1000;

enum TokenMode { tokenWord, tokenRestOfLine };

// Copies the field at the position into dest (at most destSize - 1 bytes; a null dest only
// skips it) and returns the position after the field and the blanks that follow it; -1 when
// the field is empty and the text ends there.
int readToken(const char* text, int position, char* dest, int destSize, TokenMode mode);
// The file's text, a line feed and a terminator, in a malloc'd buffer of envFileTextSize bytes;
// null when the file cannot be opened.
char* readEnvText(const char* fileName);
// Applies the text's "set" and "add" statements in order.
void applyEnvText(const char* text);

#include "platform/win32/command_line.h"

#include <cstring>

namespace {
// Backslashes count only before a quote: doubled there (and at the closing quote), kept as
// they are elsewhere.
void appendQuoted(std::string& line, const char* arg) {
    if (*arg && !strpbrk(arg, " \t\n\v\"")) {
        line += arg;
        return;
    }
    line += '"';
    for (const char* p = arg;; p++) {
        size_t backslashes = 0;
        while (*p == '\\') {
            backslashes++;
            p++;
        }
        if (!*p) {
            line.append(backslashes * 2, '\\');
            break;
        }
        if (*p == '"')
            line.append(backslashes * 2 + 1, '\\');
        else
            line.append(backslashes, '\\');
        line += *p;
    }
    line += '"';
}
} // namespace

std::string quotedCommandLine(const char* const* argv) {
    std::string line;
    for (const char* const* arg = argv; *arg; arg++) {
        if (arg != argv)
            line += ' ';
        appendQuoted(line, *arg);
    }
    return line;
}

#include "kit/kit_report.h"

#include <cstdarg>
#include <cstdio>

namespace {
void report(FILE* stream, const char* kind, const char* format, va_list args) {
    fprintf(stream, "launcher-kit: %s", kind);
    vfprintf(stream, format, args);
    fputc('\n', stream);
    fflush(stream);
}
} // namespace

int kitError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(stderr, "error: ", format, args);
    va_end(args);
    return 0;
}

void kitWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(stderr, "warning: ", format, args);
    va_end(args);
}

void kitNote(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(stdout, "", format, args);
    va_end(args);
}

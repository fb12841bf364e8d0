/*
 * Prints the kit's messages, keeps the warnings for later and times one step at a time.
 * kitStepStart leaves its line open on stdout until kitStepEnd adds the time; a message in between
 * ends that line first. Quiet mode silences notes and steps, but not errors or warnings. The state
 * is shared by the whole program without locking, so steps cannot nest or overlap.
 */
#include "kit/kit_report.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace {
bool quietMode = false;
std::vector<std::string> warnings;
// The step whose line waits for its time, and when it started.
std::string stepText;
bool stepLineOpen = false;
std::chrono::steady_clock::time_point stepStart;

std::string formatted(const char* format, va_list args) {
    va_list copy;
    // Measuring uses up a va_list, so it works on a copy and args stays fresh for the real
    // formatting.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return "";
    // One character more than the text, for the zero that vsnprintf writes; the resize below
    // removes it again.
    std::string text((size_t)n + 1, '\0');
    vsnprintf(&text[0], text.size(), format, args);
    text.resize((size_t)n);
    return text;
}

// Another line breaks into an open step line: that line ends first.
void closeStepLine() {
    if (stepLineOpen) {
        fputc('\n', stdout);
        fflush(stdout);
        stepLineOpen = false;
    }
}

void report(FILE* stream, const char* kind, const std::string& text) {
    closeStepLine();
    fprintf(stream, "launcher-kit: %s%s\n", kind, text.c_str());
    fflush(stream);
}
} // namespace

int kitError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(stderr, "error: ", formatted(format, args));
    va_end(args);
    // Always 0, so a caller can report and fail in one statement: return kitError(...).
    return 0;
}

void kitWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatted(format, args);
    va_end(args);
    warnings.push_back(text);
    report(stderr, "warning: ", text);
}

void kitNote(const char* format, ...) {
    if (quietMode)
        return;
    va_list args;
    va_start(args, format);
    report(stdout, "", formatted(format, args));
    va_end(args);
}

void kitSetQuiet(bool quiet) {
    quietMode = quiet;
}

void kitStepStart(const char* format, ...) {
    va_list args;
    va_start(args, format);
    stepText = formatted(format, args);
    va_end(args);
    // A steady clock, so changes to the system time do not distort the result.
    stepStart = std::chrono::steady_clock::now();
    if (quietMode)
        return;
    closeStepLine();
    fprintf(stdout, "launcher-kit: %s ...", stepText.c_str());
    fflush(stdout);
    stepLineOpen = true;
}

void kitStepEnd() {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart).count();
    if (quietMode)
        return;
    // The line is no longer open if a message came in between; the step's text is then printed
    // again, so that the time does not stand alone.
    if (stepLineOpen)
        fprintf(stdout, " %.1f s\n", seconds);
    else
        fprintf(stdout, "launcher-kit: %s: %.1f s\n", stepText.c_str(), seconds);
    fflush(stdout);
    stepLineOpen = false;
}

const std::vector<std::string>& kitWarnings() {
    return warnings;
}

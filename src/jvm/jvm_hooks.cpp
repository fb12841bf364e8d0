#include "jvm/jvm_hooks.h"

#include "platform/platform.h"
#include "support/fatal_error.h"
#include "support/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The JVM prints from any of its threads, and the abort path must not allocate: one static
// ring, filled through an atomic write index. A long text keeps its end, where the JVM's
// reason is.
char output[16384];
std::atomic<size_t> outputEnd{0};
// The ring's text in order, without its line breaks at either end.
char kept[sizeof output + 1];
std::atomic<bool> creating{false};
std::atomic<bool> reported{false};
// The abort hook's hand-over to the reporter thread.
std::atomic<bool> abortedInCreation{false};
std::atomic<bool> reportShowing{false};
std::atomic<bool> reportDone{false};
// Java code writes to the console streams directly: where the platform copies them, the hook's
// text arrives through the copy.
std::atomic<bool> copying{false};

// A line that the VM prints in pieces (its text, then the line break) is left out whole.
std::atomic<const char*> droppedLineStart{nullptr};
std::atomic<bool> droppingLine{false};

// Written whole before the VM runs: the crash path only reads it.
char crashReportLine[1200];

void (*creationErrorCallback)(const char*) = nullptr;
int creationOptionCount = 0;
const JavaVMOption* creationOptions = nullptr;

void keep(const char* text, size_t length) {
    size_t at = outputEnd.fetch_add(length);
    for (size_t i = 0; i < length; i++)
        output[(at + i) % sizeof output] = text[i];
}

int isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// Copies the ring in order; when it has wrapped, from the first whole line on. Only memcpy
// and atomics: the abort path uses it too.
const char* keptText() {
    size_t end = outputEnd.load();
    size_t length = end < sizeof output ? end : sizeof output;
    size_t start = end < sizeof output ? 0 : end % sizeof output;
    size_t first = sizeof output - start < length ? sizeof output - start : length;
    memcpy(kept, output + start, first);
    memcpy(kept + first, output, length - first);
    kept[length] = '\0';
    const char* text = kept;
    if (end > sizeof output) {
        const char* lineEnd = strchr(text, '\n');
        if (lineEnd)
            text = lineEnd + 1;
    }
    while (length > (size_t)(text - kept) && isLineBreak(kept[length - 1]))
        kept[--length] = '\0';
    while (isLineBreak(*text))
        text++;
    return text;
}

// Whether the text belongs to a line that is left out; a line break at its end ends that.
bool isDroppedText(const char* text, int length) {
    const char* start = droppedLineStart.load();
    if (!start || length <= 0)
        return false;
    bool endsLine = text[length - 1] == '\n';
    // Only the line break itself goes with the left-out text: anything else (another thread's
    // line) is printed.
    if (droppingLine.exchange(false) && length == 1 && endsLine)
        return true;
    const char* at = text;
    while (at < text + length && (*at == ' ' || *at == '\t'))
        at++;
    size_t size = strlen(start);
    if ((size_t)(text + length - at) < size || memcmp(at, start, size) != 0 ||
        memchr(text, '\n', (size_t)length - 1))
        return false;
    droppingLine = !endsLine;
    return true;
}

jint JNICALL vfprintfHook(FILE* stream, const char* format, va_list args) {
    // The stream belongs to the JVM's C runtime: only its address is looked at, and a stream
    // other than the console's is written by that runtime.
    int number = platformStreamNumber(stream);
    va_list again;
    va_copy(again, args);
    char buffer[2048];
    char* text = buffer;
    int length = platformFormatText(buffer, sizeof buffer, format, args);
    // The stream gets the text unchanged, however long.
    char* large = nullptr;
    if (length >= (int)sizeof buffer) {
        large = static_cast<char*>(malloc((size_t)length + 1));
        if (large && platformFormatText(large, (size_t)length + 1, format, again) == length)
            text = large;
        else
            length = (int)sizeof buffer - 1;
    }
    va_end(again);
    if (isDroppedText(text, length)) {
        // Said to have been written: the VM has nothing to do about it.
    } else if (length > 0 && number == 0) {
        // A log file of the JVM's own (-Xlog:...:file=): its text goes there, and is no reason.
        platformWriteJvmStream(stream, text, (size_t)length);
    } else if (length > 0) {
        platformWriteConsole(number, text, (size_t)length);
        if (creating.load() && !copying.load())
            keep(text, (size_t)length);
    }
    free(large);
    return length;
}

// The VM is ending the process before creation returned: the start failed. From a normal
// thread: the exit hook, or the reporter when the VM gave up in its abort hook.
void reportCreationFailure(const char* otherwise) {
    if (!creating.load() || reported.exchange(true))
        return;
    if (copying.exchange(false))
        platformEndOutputCopy();
    const char* said = keptText();
    static char message[sizeof kept + 64];
    snprintf(message, sizeof message, "Cannot start JVM:\n%s", *said ? said : otherwise);
    // With logging on, fatalError writes the message as the log's last line.
    if (!(creationErrorCallback == fatalError && isFatalErrorLogged()))
        logMessage(message);
    logMessage("JVM arguments:");
    logJvmOptions(creationOptionCount, creationOptions);
    reportShowing = true;
    if (creationErrorCallback)
        creationErrorCallback(message);
}

void JNICALL exitHook(jint code) {
    (void)code;
    // After creation System.exit(n) ends with n: the VM carries on as it would without a hook.
    reportCreationFailure("The JVM ended the process while it was being created");
}

// A VM that refuses to start gives up through its abort hook and then _exit(); one that
// crashes calls the hook from its crash handler and then abort(). The hook cannot tell which,
// so it does no more than a crash handler may: it notes the fact and waits for the reporter
// thread, which does the normal report (log, box, console, exit code) from outside the
// handler. In a crash the reporter may never get through: after a while the hook lets the VM
// go on. After creation the hook writes to outputs opened beforehand, nothing else.
uint32_t reportAbort(void* parameter) {
    (void)parameter;
    while (creating.load()) {
        if (abortedInCreation.load()) {
            reportCreationFailure("The JVM aborted while it was being created");
            reportDone = true;
            return 0;
        }
        platformSleep(2);
    }
    return 0;
}

void JNICALL abortHook() {
    if (creating.load() && !reportDone.load()) {
        abortedInCreation = true;
        // Up to 10 s for the report to get as far as the box, then as long as the box is open.
        for (int waited = 0; !reportDone.load() && (reportShowing.load() || waited < 10000);
             waited += 10)
            platformSleep(10);
        return;
    }
    logLineInCrash("JVM aborted");
    if (crashReportLine[0])
        logLineInCrash(crashReportLine);
}

// _exit: a VM that gives up during creation ends so, after what its abort hook would have been
// told. Afterwards it is no abort: a child between vfork and exec calls it too.
void endingHook(int code) {
    (void)code;
    if (creating.load())
        abortHook();
}
} // namespace

int fillJvmHookOptions(JavaVMOption* hooks) {
    static const bool processEndWatched =
        platformWatchProcessEnd(exitHook, endingHook, abortHook) == 1;
    int count = 0;
    // Without a copy of the console streams only the print hook sees the VM's reason; and only
    // the hook can leave a line of the VM's out (-useAppCds's training run on JDK 24 and later,
    // whose input arguments then list "vfprintf").
    if (!copying.load() || droppedLineStart.load()) {
        hooks[count].optionString = const_cast<char*>("vfprintf");
        hooks[count++].extraInfo = reinterpret_cast<void*>(vfprintfHook);
    }
    if (!processEndWatched) {
        hooks[count].optionString = const_cast<char*>("exit");
        hooks[count++].extraInfo = reinterpret_cast<void*>(exitHook);
        hooks[count].optionString = const_cast<char*>("abort");
        hooks[count++].extraInfo = reinterpret_cast<void*>(abortHook);
    }
    return count;
}

void beginJvmCreation(void (*errorCallback)(const char* message), int optionCount,
                      const JavaVMOption* options) {
    creationErrorCallback = errorCallback;
    creationOptionCount = optionCount;
    creationOptions = options;
    outputEnd = 0;
    reported = false;
    abortedInCreation = false;
    reportShowing = false;
    reportDone = false;
    // Before the copy takes over the console streams: the crash path writes to the real ones.
    prepareCrashLog();
    creating = true;
    copying = platformStartOutputCopy(keep) == 1;
    platformStartThread(reportAbort, nullptr);
}

void endJvmCreation() {
    if (copying.exchange(false))
        platformEndOutputCopy();
    creating = false;
    // The log may have been opened during creation: the crash path after it writes there too.
    prepareCrashLog();
    creationOptions = nullptr;
    creationOptionCount = 0;
}

const char* jvmCreationOutput() {
    return keptText();
}

void setJvmCrashReport(const char* path) {
    const char label[] = "The JVM's crash report: ";
    size_t length = path ? strlen(path) : 0;
    crashReportLine[0] = '\0';
    if (path && sizeof label + length <= sizeof crashReportLine) {
        memcpy(crashReportLine, label, sizeof label - 1);
        memcpy(crashReportLine + sizeof label - 1, path, length + 1);
    }
}

void dropJvmOutputLines(const char* start) {
    droppingLine = false;
    droppedLineStart = start;
}

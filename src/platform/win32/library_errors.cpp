// The exe's own answer to the C++ library's error paths. libstdc++'s throw helpers bring its
// exception classes, two string implementations and random_device into a static exe, a good
// part of its size; nothing in the launcher catches them, so they end the process as an
// uncaught exception would, with a line that says why. Linked into the exe alone: tests keep
// the library's own.
#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace {
[[noreturn]] void endProcess(const char* what) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    const char prefix[] = "Launcher internal error: ";
    if (err && err != INVALID_HANDLE_VALUE) {
        WriteFile(err, prefix, sizeof prefix - 1, &written, nullptr);
        WriteFile(err, what, (DWORD)strlen(what), &written, nullptr);
        WriteFile(err, "\r\n", 2, &written, nullptr);
    }
    abort();
}
} // namespace

namespace std {
void __throw_bad_alloc() {
    endProcess("out of memory");
}
void __throw_bad_array_new_length() {
    endProcess("out of memory");
}
void __throw_length_error(const char* what) {
    endProcess(what ? what : "length error");
}
void __throw_logic_error(const char* what) {
    endProcess(what ? what : "logic error");
}
void __throw_out_of_range_fmt(const char* what, ...) {
    endProcess(what ? what : "out of range");
}
void __throw_system_error(int) {
    endProcess("system error");
}
} // namespace std

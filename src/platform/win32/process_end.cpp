// The JVM library's exit, _exit and abort, routed through watchers of ours. The JVM's hook
// options would tell us the same, but the JVM lists every option it gets among its input
// arguments, where applications read them back (status reports, a restart through the java
// command). The JVM ends the process through a C runtime of its own, so its import table is
// where its calls can be met: each entry for the three is pointed at a function here that calls
// the watcher and then what the entry named.
#include "platform/platform.h"

#include <atomic>
#include <cstring>
#include <windows.h>

namespace {
typedef void(__cdecl* ExitFunction)(int);
typedef void(__cdecl* AbortFunction)();

std::atomic<void (*)(int)> exitingWatcher{nullptr};
std::atomic<void (*)()> abortingWatcher{nullptr};

// What the JVM's entries named before they were routed here.
ExitFunction jvmExit = nullptr;
ExitFunction jvmDie = nullptr;
AbortFunction jvmAbort = nullptr;

void __cdecl routedExit(int code) {
    if (auto watcher = exitingWatcher.load())
        watcher(code);
    if (jvmExit)
        jvmExit(code);
    ExitProcess((UINT)code);
}

// The Windows JVM gives up (a refused start, a crash after its report) through _exit: for the
// launcher that is its abort.
void __cdecl routedDie(int code) {
    if (auto watcher = abortingWatcher.load())
        watcher();
    if (jvmDie)
        jvmDie(code);
    TerminateProcess(GetCurrentProcess(), (UINT)code);
}

void __cdecl routedAbort() {
    if (auto watcher = abortingWatcher.load())
        watcher();
    if (jvmAbort)
        jvmAbort();
    TerminateProcess(GetCurrentProcess(), 3);
}

// The import address table entries of the module for the function name, whatever library
// they come from (msvcrt, ucrtbase, api-ms-win-crt-*): at most `room` of them.
int findImports(HMODULE module, const char* name, ULONG_PTR** slots, int room) {
    BYTE* base = reinterpret_cast<BYTE*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return 0;
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
        return 0;
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress)
        return 0;
    int count = 0;
    for (const IMAGE_IMPORT_DESCRIPTOR* d =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name; d++) {
        // Without the names table an entry cannot be told by its name.
        if (!d->OriginalFirstThunk)
            continue;
        const IMAGE_THUNK_DATA* names =
            reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        IMAGE_THUNK_DATA* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; names++, entries++) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const IMAGE_IMPORT_BY_NAME* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0 && count < room)
                slots[count++] = &entries->u1.Function;
        }
    }
    return count;
}

bool setEntry(ULONG_PTR* slot, void* function) {
    DWORD was = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was))
        return false;
    *slot = reinterpret_cast<ULONG_PTR>(function);
    VirtualProtect(slot, sizeof *slot, was, &was);
    return true;
}

// Points every entry for name at the replacement; *original gets what the first named. False
// when the module has no such entry or one cannot be changed.
template <typename F> bool route(HMODULE module, const char* name, F replacement, F* original) {
    ULONG_PTR* slots[8];
    int count = findImports(module, name, slots, 8);
    if (count == 0)
        return false;
    F first = reinterpret_cast<F>(*slots[0]);
    for (int i = 0; i < count; i++)
        if (*slots[i] != reinterpret_cast<ULONG_PTR>(replacement) &&
            !setEntry(slots[i], reinterpret_cast<void*>(replacement)))
            return false;
    if (reinterpret_cast<ULONG_PTR>(first) != reinterpret_cast<ULONG_PTR>(replacement))
        *original = first;
    return true;
}
} // namespace

int platformWatchProcessEnd(void (*exiting)(int code), void (*ending)(int code),
                            void (*aborting)()) {
    (void)ending;
    HMODULE jvm = GetModuleHandleA("jvm.dll");
    if (!jvm)
        return 0;
    // Both ways out are needed; a JVM that imports no abort never calls it.
    ExitFunction exitWas = nullptr, dieWas = nullptr;
    ULONG_PTR* probe[1];
    if (findImports(jvm, "exit", probe, 1) == 0 || findImports(jvm, "_exit", probe, 1) == 0)
        return 0;
    exitingWatcher = exiting;
    abortingWatcher = aborting;
    if (!route(jvm, "exit", routedExit, &exitWas) || !route(jvm, "_exit", routedDie, &dieWas))
        return 0;
    if (exitWas)
        jvmExit = exitWas;
    if (dieWas)
        jvmDie = dieWas;
    if (findImports(jvm, "abort", probe, 1) > 0)
        route(jvm, "abort", routedAbort, &jvmAbort);
    return 1;
}

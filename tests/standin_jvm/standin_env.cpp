// The stand-in's JNIEnv table. Only what the launcher calls is provided; everything else
// traps with the slot's number (its index in the JNI specification's function table), so a
// test that reaches a missing function fails clearly. Add a function by writing it below and
// assigning it in fillEnvTable.
#include "standin_jvm.h"

#include <windows.h>

#include <cstdio>

namespace {
const int slotCount = (int)(sizeof(JNINativeInterface_) / sizeof(void*));

// One trap per slot, so the message can name it.
template <int Slot> void JNICALL trap() {
    fprintf(stdout, "stand-in JVM: JNI function %d is not provided\n", Slot);
    fflush(stdout);
    ExitProcess(86);
}

typedef void(JNICALL* TrapRoutine)();

template <int... Slots> struct TrapTable {
    static constexpr TrapRoutine routines[sizeof...(Slots)] = {&trap<Slots>...};
};

template <int N, int... Slots> struct MakeTraps : MakeTraps<N - 1, N - 1, Slots...> {};
template <int... Slots> struct MakeTraps<0, Slots...> : TrapTable<Slots...> {};

// The functions the stand-in provides, each assigned to its slot in fillEnvTable.
} // namespace

void fillEnvTable(JNINativeInterface_* table) {
    void** slots = reinterpret_cast<void**>(table);
    for (int i = 0; i < slotCount; i++)
        slots[i] = reinterpret_cast<void*>(MakeTraps<slotCount>::routines[i]);
    fillClassFunctions(table);
}

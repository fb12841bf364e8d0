// Threads, sleeping and manual-reset events on Windows.
#include "platform/platform.h"

#include <windows.h>

int platformStartThread(PlatformThreadRoutine routine, void* parameter) {
    // On x64 there is one calling convention, so our routine type is a LPTHREAD_START_ROUTINE.
    HANDLE thread = CreateThread(nullptr, platformThreadStackReserve,
                                 reinterpret_cast<LPTHREAD_START_ROUTINE>(routine), parameter,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        return 0;
    CloseHandle(thread);
    return 1;
}

void platformSleep(uint32_t milliseconds) {
    Sleep(milliseconds);
}

struct PlatformEvent; // never defined: the pointer is the event's HANDLE

PlatformEvent* platformCreateEvent() {
    return reinterpret_cast<PlatformEvent*>(CreateEventA(nullptr, TRUE, FALSE, nullptr));
}

void platformSetEvent(PlatformEvent* event) {
    if (event)
        SetEvent(reinterpret_cast<HANDLE>(event));
}

void platformWaitEvent(PlatformEvent* event) {
    if (event)
        WaitForSingleObject(reinterpret_cast<HANDLE>(event), INFINITE);
}

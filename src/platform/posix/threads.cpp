// Threads, sleeping and manual-reset events on Linux (pthreads).
#include "platform/platform.h"

#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <time.h>

namespace {
struct ThreadStart {
    PlatformThreadRoutine routine;
    void* parameter;
};

void* threadTrampoline(void* arg) {
    ThreadStart start = *static_cast<ThreadStart*>(arg);
    delete static_cast<ThreadStart*>(arg);
    start.routine(start.parameter);
    return nullptr;
}
} // namespace

int platformStartThread(PlatformThreadRoutine routine, void* parameter) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return 0;
    pthread_attr_setstacksize(&attr, platformThreadStackReserve);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    ThreadStart* start = new ThreadStart{routine, parameter};
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, threadTrampoline, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        return 0;
    }
    return 1;
}

void platformSleep(uint32_t milliseconds) {
    timespec ts{(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

struct PlatformEvent {
    std::mutex mutex;
    std::condition_variable signalled;
    bool set = false;
};

PlatformEvent* platformCreateEvent() {
    return new PlatformEvent();
}

void platformSetEvent(PlatformEvent* event) {
    if (!event)
        return;
    std::lock_guard<std::mutex> lock(event->mutex);
    event->set = true;
    event->signalled.notify_all();
}

void platformWaitEvent(PlatformEvent* event) {
    if (!event)
        return;
    std::unique_lock<std::mutex> lock(event->mutex);
    event->signalled.wait(lock, [event] { return event->set; });
}

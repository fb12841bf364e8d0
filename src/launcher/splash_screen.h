// The splash window shown while the JVM starts, and the watcher that takes it down once the
// application shows its first visible top-level window.
#pragma once

#include "platform/platform.h"

#include <atomic>
#include <cstdint>

extern PlatformBitmap* splashBitmap;
extern int32_t splashWidth;
extern int32_t splashHeight;
extern PlatformWindow* splashWindow;
extern uint32_t launcherProcessId;
// Set once, by the watcher thread, and read by the UI thread after every message.
extern std::atomic<int> appWindowFound;

// The log topic of the splash's diagnostic lines.
extern const char* const splashLogTopic;

// Loads the installation's splash bitmap into splashBitmap (and its size); null when there is
// none or it does not load, which the log says under the splash topic.
PlatformBitmap* loadSplashBitmap(void* instance);
// Creates, centres and shows the splash window and records launcherProcessId. 0 when the
// window cannot be created (logged under the splash topic).
int createSplashWindow(void* instance, int showCommand);
// The top-left corner that centres a window of the given rectangle on the work area.
void centerPosition(const PlatformRect& workArea, const PlatformRect& window, int32_t* x,
                    int32_t* y);
void centerWindow(PlatformWindow* window);
// The EnumWindows callback: notes a visible window of our process other than the splash.
int findAppWindowProc(PlatformWindow* window, intptr_t param);
// The watcher thread: looks every 300 ms until the application's window exists, then wakes
// the UI thread with a timer on the splash window.
uint32_t splashWatcherThread(void* parameter);
// Called by the message loop after every message: takes the splash down once found.
void destroySplashWhenFound();

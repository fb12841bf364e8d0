#include "launcher/splash_screen.h"

#include "launcher/splash_source.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/log.h"
#include "support/strings.h"

#include <cstdlib>

PlatformBitmap* splashBitmap = nullptr;
int32_t splashWidth = 0;
int32_t splashHeight = 0;
PlatformWindow* splashWindow = nullptr;
uint32_t launcherProcessId = 0;
std::atomic<int> appWindowFound{0};

const char* const splashLogTopic = "splashScreen";

namespace {
// An image in the jar larger than this is no splash.
const size_t maxSplashEntrySize = 64u << 20;

// Built once: every build logs the program's base name under its own topic.
char* splashFilePath = nullptr;

// Our own topic: a plain "-doLog" leaves these lines out, as it leaves the splash out.
int splashLogging() {
    return isLogTopicNamed(splashLogTopic);
}

void logNoSplash(const char* why, const char* path) {
    if (!splashLogging())
        return;
    logString("No splash screen", why);
    if (path)
        logString("Splash bitmap", path);
}
} // namespace

PlatformBitmap* loadSplashBitmap(void* instance) {
    strFree(&splashFilePath);
    SplashSource source{};
    const char* why = nullptr;
    splashBitmap = nullptr;
    if (!chooseSplashSource(&source, &why)) {
        logNoSplash(why, getSplashFileName());
        return nullptr;
    }
    strSet(&splashFilePath, source.path);
    if (source.entry) {
        strAppend(&splashFilePath, "!/");
        strAppend(&splashFilePath, source.entry);
        char* data = nullptr;
        size_t size = 0;
        if (readSplashEntry(&source, maxSplashEntrySize, &data, &size, &why))
            splashBitmap = platformLoadBitmapData(instance, (const uint8_t*)data, size, source.png,
                                                  &splashWidth, &splashHeight, &why);
        free(data);
    } else {
        splashBitmap = platformLoadBitmap(instance, source.path, &splashWidth, &splashHeight, &why);
    }
    freeSplashSource(&source);
    if (!splashBitmap)
        logNoSplash(why, splashFilePath);
    return splashBitmap;
}

int createSplashWindow(void* instance, int showCommand) {
    const char* why = "the splash window cannot be created";
    splashWindow =
        platformCreateSplashWindow(instance, splashBitmap, splashWidth, splashHeight, &why);
    if (!splashWindow) {
        logNoSplash(why, splashFilePath);
        return 0;
    }
    centerWindow(splashWindow);
    platformShowWindow(splashWindow, showCommand);
    launcherProcessId = platformGetWindowProcessId(splashWindow);
    if (splashLogging())
        logString("Splash screen shown", splashFilePath);
    return 1;
}

void centerPosition(const PlatformRect& workArea, const PlatformRect& window, int32_t* x,
                    int32_t* y) {
    // Four halvings, each truncating toward zero, as integer division in C does.
    *x = (workArea.left + workArea.right) / 2 - (window.right - window.left) / 2;
    *y = (workArea.top + workArea.bottom) / 2 - (window.bottom - window.top) / 2;
}

void centerWindow(PlatformWindow* window) {
    PlatformRect workArea, rect;
    platformGetWorkArea(&workArea);
    platformGetWindowRect(window, &rect);
    int32_t x, y;
    centerPosition(workArea, rect, &x, &y);
    platformMoveWindow(window, x, y);
}

int findAppWindowProc(PlatformWindow* window, intptr_t param) {
    (void)param;
    if (platformGetWindowProcessId(window) == launcherProcessId &&
        platformIsWindowVisible(window) && window != splashWindow)
        appWindowFound = 1;
    return 1;
}

uint32_t splashWatcherThread(void* parameter) {
    (void)parameter;
    while (!appWindowFound) {
        platformSleep(300);
        platformEnumWindows(findAppWindowProc, 0);
    }
    platformSetTimer(splashWindow);
    return 0;
}

void destroySplashWhenFound() {
    if (appWindowFound)
        platformDestroyWindow(splashWindow);
}

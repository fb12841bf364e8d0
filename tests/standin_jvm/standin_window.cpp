/*
 * Plays an application's window life on the calling thread, timed by one setting, and prints a
 * line once the window is shown and another once it is gone. The call blocks until both windows
 * are destroyed.
 */
#include "standin_window.h"

#include "standin_jvm.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {
void pumpFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    while (GetTickCount() - start < milliseconds) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Yields between rounds instead of spinning, so the wait may overrun slightly.
        Sleep(10);
    }
}
} // namespace

void standinMainWindow() {
    const char* setting = standinSetting("STANDIN_JVM_MAIN_WINDOW");
    if (!setting)
        return;
    unsigned delay = 0, shown = 0;
    // Both numbers are required: "200:500" waits 200 ms and shows for 500, while "200" alone
    // creates nothing.
    if (sscanf(setting, "%u:%u", &delay, &shown) != 2)
        return;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = "StandinHiddenWindow";
    RegisterClassA(&windowClass);
    // The same structure registers a second class that differs only in name.
    windowClass.lpszClassName = "StandinAppWindow";
    RegisterClassA(&windowClass);
    // A window of the application that is never shown: it must not end the splash.
    HWND hidden =
        CreateWindowExA(0, "StandinHiddenWindow", "Stand-in hidden window", WS_OVERLAPPEDWINDOW, 0,
                        0, 100, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    Sleep(delay);
    HWND window =
        CreateWindowExA(0, "StandinAppWindow", "Stand-in application", WS_OVERLAPPEDWINDOW, 20, 20,
                        300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    printf("stand-in JVM: window shown\n");
    fflush(stdout);
    pumpFor(shown);
    DestroyWindow(window);
    DestroyWindow(hidden);
    printf("stand-in JVM: window closed\n");
    fflush(stdout);
}

#include "standin_window.h"

#include "standin_jvm.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {
void pumpFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}
} // namespace

void standinMainWindow() {
    const char* setting = standinSetting("STANDIN_JVM_MAIN_WINDOW");
    if (!setting)
        return;
    unsigned delay = 0, shown = 0;
    if (sscanf(setting, "%u:%u", &delay, &shown) != 2)
        return;
    Sleep(delay);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = "StandinAppWindow";
    RegisterClassA(&windowClass);
    HWND window =
        CreateWindowExA(0, "StandinAppWindow", "Stand-in application", WS_OVERLAPPEDWINDOW, 20, 20,
                        300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    printf("stand-in JVM: window shown\n");
    fflush(stdout);
    pumpFor(shown);
    DestroyWindow(window);
    printf("stand-in JVM: window closed\n");
    fflush(stdout);
}

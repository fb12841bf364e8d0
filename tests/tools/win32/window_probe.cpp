// Looks for a top-level window by class name, for the splash tests:
//   window_probe CLASS SECONDS        waits until a visible window of the class exists and
//                                     prints "rect=L,T,R,B", "workarea=L,T,R,B" and "pid=N"
//                                     (exit 0), or prints "no window" after SECONDS (exit 1)
//   window_probe CLASS SECONDS gone   waits until no window of the class exists and prints
//                                     "gone" (exit 0), or "still there" after SECONDS (exit 1)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: window_probe CLASS SECONDS [gone]\n");
        return 2;
    }
    const char* className = argv[1];
    bool waitGone = argc > 3 && strcmp(argv[3], "gone") == 0;
    int tenths = atoi(argv[2]) * 10;
    for (int i = 0;; i++) {
        HWND window = FindWindowA(className, nullptr);
        if (waitGone && !window) {
            printf("gone\n");
            return 0;
        }
        if (!waitGone && window && IsWindowVisible(window)) {
            RECT rect{}, work{};
            GetWindowRect(window, &rect);
            SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            printf("rect=%ld,%ld,%ld,%ld\nworkarea=%ld,%ld,%ld,%ld\npid=%lu\nlayered=%d\n",
                   rect.left, rect.top, rect.right, rect.bottom, work.left, work.top, work.right,
                   work.bottom, (unsigned long)pid,
                   (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED) ? 1 : 0);
            return 0;
        }
        if (i >= tenths)
            break;
        Sleep(100);
    }
    printf(waitGone ? "still there\n" : "no window\n");
    return 1;
}

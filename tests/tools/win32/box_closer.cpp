// Waits for a top-level window with the given caption (a message box), prints its caption and
// message text, and presses its OK button, so that no test ever hangs on a box.
//   box_closer CAPTION SECONDS      exit 0: found and closed; 1: none appeared in time
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace {
struct BoxParts {
    char text[4096];
    HWND okButton;
};

BOOL CALLBACK visitChild(HWND child, LPARAM param) {
    BoxParts* parts = reinterpret_cast<BoxParts*>(param);
    char className[64] = "";
    GetClassNameA(child, className, sizeof className);
    char text[4096] = "";
    GetWindowTextA(child, text, sizeof text);
    if (_stricmp(className, "Static") == 0 && text[0] && !parts->text[0])
        strcpy(parts->text, text);
    if (_stricmp(className, "Button") == 0 && !parts->okButton)
        parts->okButton = child;
    return TRUE;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: box_closer CAPTION SECONDS\n");
        return 2;
    }
    const char* caption = argv[1];
    int tenths = atoi(argv[2]) * 10;
    for (int i = 0; i < tenths; i++) {
        HWND box = FindWindowA(nullptr, caption);
        if (box && IsWindowVisible(box)) {
            Sleep(200); // let the box finish painting its controls
            BoxParts parts{};
            EnumChildWindows(box, visitChild, reinterpret_cast<LPARAM>(&parts));
            char title[256] = "";
            GetWindowTextA(box, title, sizeof title);
            RECT rect{};
            GetWindowRect(box, &rect);
            printf("caption=%s\ntext=%s\n", title, parts.text);
            // Where the box lies, and the screen it must stay on.
            printf("box=%ld %ld %ld %ld\nscreen=%d %d\n", rect.left, rect.top, rect.right,
                   rect.bottom, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
            fflush(stdout);
            if (parts.okButton)
                SendMessageA(parts.okButton, BM_CLICK, 0, 0);
            else
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(100);
    }
    printf("no window\n");
    return 1;
}

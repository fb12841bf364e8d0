// The splash window on Windows: the bitmap loaded by LoadImageA (once our own check has found
// every part of the file within it, since the loader takes cut files and shows garbage), the
// "VtSplashScreen" popup painted with DrawStateA, the window list of EnumWindows, the message loop
// of the UI thread.
#include "platform/bmp_image.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <windows.h>

namespace {
const char splashClassName[] = "VtSplashScreen";
HBITMAP paintedBitmap = nullptr;
// The thread whose message loop runs the splash window: the target of platformPostQuit.
DWORD messageLoopThreadId = 0;

HWND asWindow(PlatformWindow* window) {
    return reinterpret_cast<HWND>(window);
}

LRESULT CALLBACK splashWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (paintedBitmap)
            DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(paintedBitmap), 0, 0, 0, 0, 0,
                       DST_BITMAP);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Larger files are refused before they are read: no splash needs that much.
const long maxBitmapFileSize = 256L * 1024 * 1024;

// Null when the file is sound; otherwise why not.
const char* checkBitmapFile(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file)
        return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES
                   ? "no bitmap file"
                   : "the bitmap file cannot be read";
    const char* why = "the bitmap file cannot be read";
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0 && (size = ftell(file)) >= 0 &&
        fseek(file, 0, SEEK_SET) == 0) {
        if (size > maxBitmapFileSize) {
            why = "the bitmap file is too large";
        } else {
            uint8_t* data = static_cast<uint8_t*>(malloc(size > 0 ? (size_t)size : 1));
            if (data && fread(data, 1, (size_t)size, file) == (size_t)size)
                checkBmpLayout(data, (size_t)size, &why);
            free(data);
        }
    }
    fclose(file);
    return why;
}

struct EnumState {
    PlatformWindowVisitor visitor;
    intptr_t param;
};

BOOL CALLBACK visitWindow(HWND window, LPARAM lParam) {
    EnumState* state = reinterpret_cast<EnumState*>(lParam);
    return state->visitor(reinterpret_cast<PlatformWindow*>(window), state->param) ? TRUE : FALSE;
}
} // namespace

PlatformBitmap* platformLoadBitmap(void* instance, const char* path, int32_t* width,
                                   int32_t* height, const char** why) {
    *why = checkBitmapFile(path);
    if (*why)
        return nullptr;
    HANDLE bitmap =
        LoadImageA(static_cast<HINSTANCE>(instance), path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (!bitmap) {
        *why = "the file is not a loadable bitmap";
        return nullptr;
    }
    BITMAP description{};
    GetObjectA(bitmap, sizeof description, &description);
    *width = description.bmWidth;
    *height = description.bmHeight;
    return static_cast<PlatformBitmap*>(bitmap);
}

PlatformWindow* platformCreateSplashWindow(void* instance, PlatformBitmap* bitmap, int32_t width,
                                           int32_t height, const char** why) {
    HINSTANCE module = static_cast<HINSTANCE>(instance);
    paintedBitmap = reinterpret_cast<HBITMAP>(bitmap);
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA splashClass{};
        splashClass.cbSize = sizeof splashClass;
        splashClass.style = CS_HREDRAW | CS_VREDRAW;
        splashClass.lpfnWndProc = splashWndProc;
        splashClass.hInstance = module;
        splashClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        splashClass.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
        splashClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        splashClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        splashClass.lpszClassName = splashClassName;
        RegisterClassExA(&splashClass);
        registered = true;
    }
    HWND window = CreateWindowExA(0, splashClassName, nullptr, WS_POPUP | WS_BORDER, CW_USEDEFAULT,
                                  CW_USEDEFAULT, width, height, nullptr, nullptr, module, nullptr);
    if (!window) {
        *why = "CreateWindowExA failed (no desktop?)";
        return nullptr;
    }
    messageLoopThreadId = GetCurrentThreadId();
    return reinterpret_cast<PlatformWindow*>(window);
}

void platformGetWorkArea(PlatformRect* area) {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    *area = PlatformRect{work.left, work.top, work.right, work.bottom};
}

void platformGetWindowRect(PlatformWindow* window, PlatformRect* rect) {
    RECT r{};
    GetWindowRect(asWindow(window), &r);
    *rect = PlatformRect{r.left, r.top, r.right, r.bottom};
}

void platformMoveWindow(PlatformWindow* window, int32_t x, int32_t y) {
    SetWindowPos(asWindow(window), nullptr, x, y, -1, -1,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void platformShowWindow(PlatformWindow* window, int showCommand) {
    ShowWindow(asWindow(window), showCommand);
    UpdateWindow(asWindow(window));
    SetForegroundWindow(asWindow(window));
}

void platformDestroyWindow(PlatformWindow* window) {
    DestroyWindow(asWindow(window));
}

uint32_t platformGetWindowProcessId(PlatformWindow* window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(asWindow(window), &processId);
    return processId;
}

int platformIsWindowVisible(PlatformWindow* window) {
    return IsWindowVisible(asWindow(window)) ? 1 : 0;
}

void platformEnumWindows(PlatformWindowVisitor visitor, intptr_t param) {
    EnumState state{visitor, param};
    EnumWindows(visitWindow, reinterpret_cast<LPARAM>(&state));
}

void platformSetTimer(PlatformWindow* window) {
    SetTimer(asWindow(window), 1, 1, nullptr);
}

int platformRunMessageLoop(void (*afterMessage)()) {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
        afterMessage();
    }
    return (int)(uint32_t)message.wParam;
}

void platformPostQuit(int code) {
    PostThreadMessageA(messageLoopThreadId, WM_QUIT, (WPARAM)(uint32_t)code, 0);
}

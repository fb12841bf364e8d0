// The splash window on Windows: the bitmap loaded by LoadImageA (once our own check has found
// every part of the file within it, since the loader takes cut files and shows garbage), the
// "VtSplashScreen" popup painted with DrawStateA, the window list of EnumWindows, the message loop
// of the UI thread.
#include "platform/bmp_image.h"
#include "platform/platform.h"
#include "platform/png_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace {
const char splashClassName[] = "VtSplashScreen";
HBITMAP paintedBitmap = nullptr;
// The PNG's bitmap, premultiplied 32-bit pixels: its window is layered, drawn with per-pixel
// alpha by UpdateLayeredWindow instead of painted.
HBITMAP alphaBitmap = nullptr;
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

// The whole file in a malloc'd buffer, at most maxBitmapFileSize bytes; null with *why.
uint8_t* readBitmapFile(const char* path, size_t* size, const char** why) {
    FILE* file = fopen(path, "rb");
    if (!file) {
        *why = GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES
                   ? "no bitmap file"
                   : "the bitmap file cannot be read";
        return nullptr;
    }
    *why = "the bitmap file cannot be read";
    uint8_t* data = nullptr;
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) >= 0 &&
        fseek(file, 0, SEEK_SET) == 0) {
        if (length > maxBitmapFileSize) {
            *why = "the bitmap file is too large";
        } else {
            data = static_cast<uint8_t*>(malloc(length > 0 ? (size_t)length : 1));
            if (data && fread(data, 1, (size_t)length, file) != (size_t)length) {
                free(data);
                data = nullptr;
            }
        }
    }
    fclose(file);
    if (data) {
        *size = (size_t)length;
        *why = nullptr;
    }
    return data;
}

// Null when the file is sound; otherwise why not.
const char* checkBitmapFile(const char* path) {
    size_t size = 0;
    const char* why = nullptr;
    uint8_t* data = readBitmapFile(path, &size, &why);
    if (data)
        checkBmpLayout(data, size, &why);
    free(data);
    return why;
}

// The decoded pixels as a top-down 32-bit DIB section; premultiplied by their alpha when
// alpha is set, as UpdateLayeredWindow takes them.
HBITMAP makeDib(const BmpImage& image, bool alpha) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return nullptr;
    uint32_t* out = static_cast<uint32_t*>(bits);
    size_t count = (size_t)image.width * (size_t)image.height;
    for (size_t i = 0; i < count; i++) {
        uint32_t argb = image.pixels[i];
        if (!alpha) {
            out[i] = argb & 0xFFFFFF;
            continue;
        }
        uint32_t a = argb >> 24;
        uint32_t r = (argb >> 16 & 0xFF) * a / 255, g = (argb >> 8 & 0xFF) * a / 255,
                 b = (argb & 0xFF) * a / 255;
        out[i] = a << 24 | r << 16 | g << 8 | b;
    }
    return bitmap;
}

PlatformBitmap* decodeBitmap(const uint8_t* data, size_t size, int png, int32_t* width,
                             int32_t* height, const char** why) {
    BmpImage image{};
    if (!(png ? decodePng(data, size, &image, why) : decodeBmp(data, size, &image, why)))
        return nullptr;
    HBITMAP bitmap = makeDib(image, png != 0);
    freeBmpImage(&image);
    if (!bitmap) {
        *why = "the splash bitmap cannot be made";
        return nullptr;
    }
    if (png)
        alphaBitmap = bitmap;
    BITMAP description{};
    GetObjectA(bitmap, sizeof description, &description);
    *width = description.bmWidth;
    *height = description.bmHeight;
    return reinterpret_cast<PlatformBitmap*>(bitmap);
}

int isPngPath(const char* path) {
    size_t length = strlen(path);
    return length >= 4 && _stricmp(path + length - 4, ".png") == 0;
}

// Draws the PNG into its layered window: the desktop shows through where it is transparent.
bool showWithAlpha(HWND window, HBITMAP bitmap, int32_t width, int32_t height) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SIZE size{width, height};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    BOOL shown =
        UpdateLayeredWindow(window, screen, nullptr, &size, memory, &origin, 0, &blend, ULW_ALPHA);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shown != FALSE;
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

PlatformBitmap* platformLoadBitmapData(void* instance, const uint8_t* data, size_t size, int png,
                                       int32_t* width, int32_t* height, const char** why) {
    (void)instance;
    return decodeBitmap(data, size, png, width, height, why);
}

double platformGetDisplayScale() {
    POINT pointer{0, 0};
    GetCursorPos(&pointer);
    HMONITOR monitor = MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY);
    // Windows 8.1 and later say each monitor's own DPI; before, the system's.
    typedef HRESULT(WINAPI * DpiForMonitor)(HMONITOR, int, UINT*, UINT*);
    HMODULE shcore = LoadLibraryExA("shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    DpiForMonitor dpiForMonitor = shcore ? reinterpret_cast<DpiForMonitor>(reinterpret_cast<void*>(
                                               GetProcAddress(shcore, "GetDpiForMonitor")))
                                         : nullptr;
    UINT dpiX = 0, dpiY = 0;
    if (!dpiForMonitor || dpiForMonitor(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dpiX, &dpiY) != 0) {
        HDC screen = GetDC(nullptr);
        dpiX = (UINT)GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
    return dpiX > 0 ? dpiX / 96.0 : 1;
}

PlatformBitmap* platformLoadBitmap(void* instance, const char* path, int32_t* width,
                                   int32_t* height, const char** why) {
    if (isPngPath(path)) {
        size_t size = 0;
        uint8_t* data = readBitmapFile(path, &size, why);
        PlatformBitmap* bitmap = data ? decodeBitmap(data, size, 1, width, height, why) : nullptr;
        free(data);
        return bitmap;
    }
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
    bool layered = bitmap && reinterpret_cast<HBITMAP>(bitmap) == alphaBitmap;
    HWND window = CreateWindowExA(layered ? WS_EX_LAYERED : 0, splashClassName, nullptr,
                                  layered ? WS_POPUP : WS_POPUP | WS_BORDER, CW_USEDEFAULT,
                                  CW_USEDEFAULT, width, height, nullptr, nullptr, module, nullptr);
    if (!window) {
        *why = "CreateWindowExA failed (no desktop?)";
        return nullptr;
    }
    if (layered) {
        paintedBitmap = nullptr;
        if (!showWithAlpha(window, alphaBitmap, width, height)) {
            DestroyWindow(window);
            *why = "UpdateLayeredWindow failed";
            return nullptr;
        }
    }
    messageLoopThreadId = GetCurrentThreadId();
    return reinterpret_cast<PlatformWindow*>(window);
}

void platformGetWorkArea(PlatformRect* area) {
    // The monitor that holds the pointer, where the user looks; else the primary one.
    POINT pointer{0, 0};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT work{};
    if (GetCursorPos(&pointer) &&
        GetMonitorInfoA(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &monitor))
        work = monitor.rcWork;
    else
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

// The splash window on Linux: the BMP decoded by our own decoder, shown on X11 as the
// background of a borderless window; the window list is the X server's top-level windows with
// their _NET_WM_PID; the "message loop" waits on the X connection and on a pipe that carries
// the timer and quit messages from other threads. Every thread keeps to its own X connection.
#include "platform/bmp_image.h"
#include "platform/platform.h"
#include "platform/png_image.h"
#include "platform/posix/x11_api.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

using namespace x11;

struct PlatformBitmap {
    BmpImage image;
    int alpha; // the pixels carry alpha (a PNG)
};

namespace {
// Larger files are refused before they are read: no splash needs that much.
const long maxBitmapFileSize = 256L * 1024 * 1024;

const Api* X = nullptr;
thread_local Display* threadDisplay = nullptr;
thread_local bool threadDisplayTried = false;
// The splash window's thread: its connection, and the pipe that wakes its loop.
Display* loopDisplay = nullptr;
int wakePipe[2] = {-1, -1};
Window destroyedWindow = 0;

enum MessageKind { TimerMessage, QuitMessage };
struct LoopMessage {
    int kind;
    int code;
};

// X is set once, by the UI thread that creates the splash, before the watcher thread starts;
// the watcher only reads it.
Display* displayForThisThread() {
    if (!threadDisplay && !threadDisplayTried) {
        threadDisplayTried = true;
        const Api* api = nullptr;
        const char* why = nullptr;
        threadDisplay = x11OpenDisplay(&api, &why);
        if (threadDisplay && !X)
            X = api;
    }
    return threadDisplay;
}

Window asXWindow(PlatformWindow* window) {
    return (Window)(uintptr_t)window;
}

Window rootOf(Display* display) {
    return X->XRootWindow(display, X->XDefaultScreen(display));
}

void setLongs(Display* display, Window window, const char* property, Atom type, const long* values,
              int count) {
    X->XChangeProperty(display, window, X->XInternAtom(display, property, 0), type, 32,
                       PropModeReplace, reinterpret_cast<const unsigned char*>(values), count);
}

// The first `count` 32-bit items of a property (Xlib hands them over as longs); the number
// actually read.
int getLongs(Display* display, Window window, const char* property, Atom type, long* values,
             int count) {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    int got = 0;
    if (X->XGetWindowProperty(display, window, X->XInternAtom(display, property, 0), 0, count, 0,
                              type, &actualType, &actualFormat, &items, &after, &data) == Success &&
        data && actualFormat == 32) {
        for (; got < count && (unsigned long)got < items; got++)
            values[got] = reinterpret_cast<long*>(data)[got];
    }
    if (data)
        X->XFree(data);
    return got;
}

// A colour component (0..255) placed under a visual's mask.
unsigned long underMask(uint32_t component, unsigned long mask) {
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        shift++;
    unsigned long most = mask >> shift;
    return ((unsigned long)component * most / 255) << shift;
}

void sendToLoop(int kind, int code) {
    LoopMessage message{kind, code};
    if (wakePipe[1] >= 0 && write(wakePipe[1], &message, sizeof message) < 0) {
        // Nothing to do: the loop is gone.
    }
}

// The pixels as the display wants them in a 32-bit ZPixmap image. With an alpha visual, the
// colours are premultiplied and the alpha goes into the bits the colour masks leave free.
char* pixelsForDisplay(Display* display, const BmpImage& image, const XVisualInfo& visual,
                       bool alpha) {
    size_t count = (size_t)image.width * (size_t)image.height;
    uint32_t* out = static_cast<uint32_t*>(malloc(count * sizeof(uint32_t)));
    if (!out)
        return nullptr;
    bool swap = X->XImageByteOrder(display) != LSBFirst;
    unsigned long alphaMask =
        ~(visual.red_mask | visual.green_mask | visual.blue_mask) & 0xFFFFFFFFul;
    for (size_t i = 0; i < count; i++) {
        uint32_t argb = image.pixels[i];
        uint32_t a = alpha ? argb >> 24 : 255;
        uint32_t value = (uint32_t)(underMask((argb >> 16 & 0xFF) * a / 255, visual.red_mask) |
                                    underMask((argb >> 8 & 0xFF) * a / 255, visual.green_mask) |
                                    underMask((argb & 0xFF) * a / 255, visual.blue_mask) |
                                    (alpha ? underMask(a, alphaMask) : 0));
        if (swap)
            value = value >> 24 | (value >> 8 & 0xFF00) | (value << 8 & 0xFF0000) | value << 24;
        out[i] = value;
    }
    return reinterpret_cast<char*>(out);
}

// The pixels in a server-side pixmap of the visual.
Pixmap pixmapOf(Display* display, const BmpImage& image, const XVisualInfo& visual, bool alpha,
                const char** why) {
    char* pixels = pixelsForDisplay(display, image, visual, alpha);
    if (!pixels) {
        *why = "not enough memory for the splash pixels";
        return 0;
    }
    XImage* ximage = X->XCreateImage(display, visual.visual, (unsigned)visual.depth, ZPixmap, 0,
                                     pixels, (unsigned)image.width, (unsigned)image.height, 32, 0);
    if (!ximage) {
        free(pixels);
        *why = "the display refused the splash image";
        return 0;
    }
    Window root = rootOf(display);
    Pixmap pixmap = X->XCreatePixmap(display, root, (unsigned)image.width, (unsigned)image.height,
                                     (unsigned)visual.depth);
    GC gc = X->XCreateGC(display, pixmap, 0, nullptr);
    X->XPutImage(display, pixmap, gc, ximage, 0, 0, 0, 0, (unsigned)image.width,
                 (unsigned)image.height);
    X->XFreeGC(display, gc);
    // The server holds the picture now: the client-side copy goes. The image record is
    // opaque here; XFree releases it without the pixels, which are ours.
    X->XFree(ximage);
    free(pixels);
    return pixmap;
}

// A compositing manager runs (it owns _NET_WM_CM_S<screen>) and the display has a 32-bit
// visual with alpha bits: a window of that visual is blended with what lies below it.
bool findAlphaVisual(Display* display, XVisualInfo* out) {
    int screen = X->XDefaultScreen(display);
    char selection[32];
    snprintf(selection, sizeof selection, "_NET_WM_CM_S%d", screen);
    if (!X->XGetSelectionOwner(display, X->XInternAtom(display, selection, 0)))
        return false;
    XVisualInfo wanted{};
    wanted.screen = screen;
    wanted.depth = 32;
    wanted.c_class = TrueColor;
    int found = 0;
    XVisualInfo* info = X->XGetVisualInfo(
        display, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &found);
    bool ok = false;
    for (int i = 0; info && !ok && i < found; i++) {
        if (~(info[i].red_mask | info[i].green_mask | info[i].blue_mask) & 0xFFFFFFFFul) {
            *out = info[i];
            ok = true;
        }
    }
    if (info)
        X->XFree(info);
    return ok;
}

// The bitmap as a server-side pixmap of the default visual; null with *why when the display
// has no 32-bit-per-pixel true-colour visual.
Pixmap makePixmap(Display* display, const BmpImage& image, const char** why) {
    int screen = X->XDefaultScreen(display);
    Visual* visual = X->XDefaultVisual(display, screen);
    int depth = X->XDefaultDepth(display, screen);
    XVisualInfo wanted{};
    wanted.visualid = X->XVisualIDFromVisual(visual);
    int found = 0;
    XVisualInfo* info = X->XGetVisualInfo(display, VisualIDMask, &wanted, &found);
    bool trueColor = info && found > 0 && info->c_class == TrueColor && depth >= 24;
    XVisualInfo visualInfo = info ? *info : XVisualInfo{};
    if (info)
        X->XFree(info);
    int formats = 0;
    XPixmapFormatValues* format = X->XListPixmapFormats(display, &formats);
    bool thirtyTwoBits = false;
    for (int i = 0; format && i < formats; i++)
        if (format[i].depth == depth)
            thirtyTwoBits = format[i].bits_per_pixel == 32;
    if (format)
        X->XFree(format);
    if (!trueColor || !thirtyTwoBits) {
        *why = "the display has no 24-bit true-colour visual";
        return 0;
    }
    return pixmapOf(display, image, visualInfo, false, why);
}

PlatformBitmap* decodeBitmap(const uint8_t* data, size_t size, int png, int32_t* width,
                             int32_t* height, const char** why) {
    PlatformBitmap* bitmap = new PlatformBitmap{};
    bitmap->alpha = png;
    int decoded = png ? decodePng(data, size, &bitmap->image, why)
                      : decodeBmp(data, size, &bitmap->image, why);
    if (!decoded) {
        delete bitmap;
        return nullptr;
    }
    *width = bitmap->image.width;
    *height = bitmap->image.height;
    return bitmap;
}

int isPngPath(const char* path) {
    size_t length = strlen(path);
    return length >= 4 && strcasecmp(path + length - 4, ".png") == 0;
}

// The shape of the window from the image's alpha: a pixel shows from half opaque. libXext is
// loaded for it; without it the window stays a rectangle.
void shapeFromAlpha(Display* display, Window window, const BmpImage& image) {
    const ShapeApi* shape = x11LoadShape();
    if (!shape)
        return;
    size_t stride = ((size_t)image.width + 7) / 8;
    unsigned char* bits = static_cast<unsigned char*>(calloc(stride * (size_t)image.height, 1));
    if (!bits)
        return;
    for (int32_t y = 0; y < image.height; y++)
        for (int32_t x = 0; x < image.width; x++)
            if (image.pixels[(size_t)y * (size_t)image.width + (size_t)x] >> 24 >= 0x80)
                bits[(size_t)y * stride + (size_t)x / 8] |= (unsigned char)(1u << (x % 8));
    Pixmap mask = X->XCreateBitmapFromData(display, window, reinterpret_cast<char*>(bits),
                                           (unsigned)image.width, (unsigned)image.height);
    free(bits);
    if (!mask)
        return;
    shape->XShapeCombineMask(display, window, ShapeBounding, 0, 0, mask, ShapeSet);
    X->XFreePixmap(display, mask);
}

// Xft.dpi from the resources the desktop put on the root window.
double resourceDpi(Display* display) {
    const char* resources = X->XResourceManagerString(display);
    const char* at = resources;
    while (at && (at = strstr(at, "Xft.dpi:")) != nullptr) {
        if (at == resources || at[-1] == '\n') {
            double dpi = strtod(at + strlen("Xft.dpi:"), nullptr);
            return dpi > 0 && dpi < 10000 ? dpi : 0;
        }
        at++;
    }
    return 0;
}
} // namespace

double platformGetDisplayScale() {
    Display* display = displayForThisThread();
    double dpi = display ? resourceDpi(display) : 0;
    if (dpi > 0)
        return dpi / 96;
    const char* gdk = getenv("GDK_SCALE");
    long scale = gdk ? strtol(gdk, nullptr, 10) : 0;
    return scale >= 1 && scale <= 16 ? (double)scale : 1;
}

PlatformBitmap* platformLoadBitmapData(void* instance, const uint8_t* data, size_t size, int png,
                                       int32_t* width, int32_t* height, const char** why) {
    (void)instance;
    if (!threadDisplay) {
        threadDisplayTried = true;
        threadDisplay = x11OpenDisplay(&X, why);
        if (!threadDisplay)
            return nullptr;
    }
    return decodeBitmap(data, size, png, width, height, why);
}

PlatformBitmap* platformLoadBitmap(void* instance, const char* path, int32_t* width,
                                   int32_t* height, const char** why) {
    (void)instance;
    // Most applications have no bitmap: that is known before libX11 is loaded or a display,
    // perhaps a distant one, is asked anything.
    FILE* file = fopen(path, "rbe");
    if (!file) {
        *why = errno == ENOENT ? "no bitmap file" : "the bitmap file cannot be read";
        return nullptr;
    }
    // Without a display no splash can show: the file is not read. This (the UI) thread keeps
    // the connection for the window.
    if (!threadDisplay) {
        threadDisplayTried = true;
        threadDisplay = x11OpenDisplay(&X, why);
        if (!threadDisplay) {
            fclose(file);
            return nullptr;
        }
    }
    uint8_t* data = nullptr;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0 && (size = ftell(file)) >= 0 && size <= maxBitmapFileSize &&
        fseek(file, 0, SEEK_SET) == 0) {
        data = static_cast<uint8_t*>(malloc(size > 0 ? (size_t)size : 1));
        if (data && fread(data, 1, (size_t)size, file) != (size_t)size) {
            free(data);
            data = nullptr;
        }
    }
    fclose(file);
    if (!data) {
        *why = size > maxBitmapFileSize ? "the bitmap file is too large"
                                        : "the bitmap file cannot be read";
        return nullptr;
    }
    PlatformBitmap* bitmap = decodeBitmap(data, (size_t)size, isPngPath(path), width, height, why);
    free(data);
    return bitmap;
}

PlatformWindow* platformCreateSplashWindow(void* instance, PlatformBitmap* bitmap, int32_t width,
                                           int32_t height, const char** why) {
    (void)instance;
    Display* display = threadDisplay;
    if (!display) {
        threadDisplayTried = true;
        display = threadDisplay = x11OpenDisplay(&X, why);
        if (!display)
            return nullptr;
    }
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC) != 0) {
        *why = "no pipe for the splash's message loop";
        return nullptr;
    }
    // A PNG under a compositing manager: a window of an alpha visual, blended with the
    // desktop. Otherwise the default visual, and the PNG's transparent parts cut out.
    XVisualInfo alphaVisual{};
    bool blended = bitmap->alpha && findAlphaVisual(display, &alphaVisual);
    Pixmap pixmap = blended ? pixmapOf(display, bitmap->image, alphaVisual, true, why)
                            : makePixmap(display, bitmap->image, why);
    if (!pixmap)
        return nullptr;
    int screen = X->XDefaultScreen(display);
    Window window = 0;
    if (blended) {
        XSetWindowAttributes attributes{};
        attributes.background_pixmap = pixmap;
        attributes.border_pixel = 0;
        attributes.colormap =
            X->XCreateColormap(display, rootOf(display), alphaVisual.visual, AllocNone);
        window = X->XCreateWindow(display, rootOf(display), 0, 0, (unsigned)width, (unsigned)height,
                                  0, 32, InputOutput, alphaVisual.visual,
                                  CWBackPixmap | CWBorderPixel | CWColormap, &attributes);
    } else {
        window = X->XCreateSimpleWindow(display, rootOf(display), 0, 0, (unsigned)width,
                                        (unsigned)height, 0, X->XBlackPixel(display, screen),
                                        X->XWhitePixel(display, screen));
    }
    if (!window) {
        *why = "the splash window cannot be created";
        return nullptr;
    }
    // The server paints the picture itself from the window's background.
    X->XSetWindowBackgroundPixmap(display, window, pixmap);
    if (bitmap->alpha && !blended)
        shapeFromAlpha(display, window, bitmap->image);
    // The window's background holds the picture: the decoded pixels are not needed again.
    freeBmpImage(&bitmap->image);
    static const char windowClass[] = "VtSplashScreen\0VtSplashScreen";
    X->XChangeProperty(display, window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(windowClass), sizeof windowClass);
    long pid = (long)getpid();
    setLongs(display, window, "_NET_WM_PID", XA_CARDINAL, &pid, 1);
    long type = (long)X->XInternAtom(display, "_NET_WM_WINDOW_TYPE_SPLASH", 0);
    setLongs(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM, &type, 1);
    // Motif hints: decorations given (flag 2), none of them.
    long noDecorations[5] = {2, 0, 0, 0, 0};
    setLongs(display, window, "_MOTIF_WM_HINTS", X->XInternAtom(display, "_MOTIF_WM_HINTS", 0),
             noDecorations, 5);
    loopDisplay = display;
    return reinterpret_cast<PlatformWindow*>((uintptr_t)window);
}

namespace {
// The monitor that holds the pointer, where the user looks; else the first, which Xinerama
// and RandR list as the primary. False when the server knows of no monitors.
bool pointerMonitor(Display* display, PlatformRect* monitor) {
    const XineramaApi* xinerama = x11LoadXinerama();
    if (!xinerama || !xinerama->XineramaIsActive(display))
        return false;
    int count = 0;
    XineramaScreenInfo* heads = xinerama->XineramaQueryScreens(display, &count);
    if (!heads)
        return false;
    Window root = 0, child = 0;
    int x = 0, y = 0, childX = 0, childY = 0;
    unsigned mask = 0;
    bool hasPointer =
        X->XQueryPointer(display, rootOf(display), &root, &child, &x, &y, &childX, &childY, &mask);
    int chosen = 0;
    for (int i = 0; hasPointer && i < count; i++)
        if (x >= heads[i].x_org && x < heads[i].x_org + heads[i].width && y >= heads[i].y_org &&
            y < heads[i].y_org + heads[i].height) {
            chosen = i;
            break;
        }
    if (count > 0)
        *monitor = PlatformRect{heads[chosen].x_org, heads[chosen].y_org,
                                heads[chosen].x_org + heads[chosen].width,
                                heads[chosen].y_org + heads[chosen].height};
    X->XFree(heads);
    return count > 0;
}
} // namespace

void platformGetWorkArea(PlatformRect* area) {
    *area = PlatformRect{};
    Display* display = displayForThisThread();
    if (!display)
        return;
    int screen = X->XDefaultScreen(display);
    PlatformRect whole{0, 0, X->XDisplayWidth(display, screen), X->XDisplayHeight(display, screen)};
    PlatformRect monitor = whole;
    pointerMonitor(display, &monitor);
    // The window manager's work area spans every monitor: its part on this one, without the
    // panels, when it has such a part.
    long work[4];
    if (getLongs(display, rootOf(display), "_NET_WORKAREA", XA_CARDINAL, work, 4) == 4) {
        PlatformRect within{
            monitor.left > work[0] ? monitor.left : (int32_t)work[0],
            monitor.top > work[1] ? monitor.top : (int32_t)work[1],
            monitor.right < work[0] + work[2] ? monitor.right : (int32_t)(work[0] + work[2]),
            monitor.bottom < work[1] + work[3] ? monitor.bottom : (int32_t)(work[1] + work[3])};
        if (within.left < within.right && within.top < within.bottom)
            monitor = within;
    }
    *area = monitor;
}

void platformGetWindowRect(PlatformWindow* window, PlatformRect* rect) {
    *rect = PlatformRect{};
    Display* display = displayForThisThread();
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (display && X->XGetGeometry(display, asXWindow(window), &root, &x, &y, &width, &height,
                                   &border, &depth))
        *rect = PlatformRect{x, y, x + (int32_t)(width + 2 * border),
                             y + (int32_t)(height + 2 * border)};
}

void platformMoveWindow(PlatformWindow* window, int32_t x, int32_t y) {
    Display* display = displayForThisThread();
    if (!display)
        return;
    X->XMoveWindow(display, asXWindow(window), x, y);
    PlatformRect rect;
    platformGetWindowRect(window, &rect);
    // WM_NORMAL_HINTS: the user chose this place and size (a window manager keeps them).
    long hints[18] = {};
    long width = rect.right - rect.left, height = rect.bottom - rect.top;
    hints[0] = 1 | 2 | 16 | 32; // USPosition, USSize, PMinSize, PMaxSize
    hints[1] = x;
    hints[2] = y;
    hints[3] = hints[5] = hints[7] = width;
    hints[4] = hints[6] = hints[8] = height;
    setLongs(display, asXWindow(window), "WM_NORMAL_HINTS", XA_WM_SIZE_HINTS, hints, 18);
}

void platformShowWindow(PlatformWindow* window, int showCommand) {
    (void)showCommand;
    Display* display = displayForThisThread();
    if (!display)
        return;
    X->XMapRaised(display, asXWindow(window));
    X->XFlush(display);
}

void platformDestroyWindow(PlatformWindow* window) {
    Display* display = displayForThisThread();
    if (!display || asXWindow(window) == destroyedWindow)
        return;
    destroyedWindow = asXWindow(window);
    X->XDestroyWindow(display, destroyedWindow);
    X->XFlush(display);
}

uint32_t platformGetWindowProcessId(PlatformWindow* window) {
    Display* display = displayForThisThread();
    long pid = 0;
    if (display && getLongs(display, asXWindow(window), "_NET_WM_PID", XA_CARDINAL, &pid, 1) == 1)
        return (uint32_t)pid;
    return 0;
}

int platformIsWindowVisible(PlatformWindow* window) {
    Display* display = displayForThisThread();
    XWindowAttributes attributes{};
    return display && X->XGetWindowAttributes(display, asXWindow(window), &attributes) &&
                   attributes.map_state == IsViewable
               ? 1
               : 0;
}

void platformEnumWindows(PlatformWindowVisitor visitor, intptr_t param) {
    Display* display = displayForThisThread();
    if (!display)
        return;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!X->XQueryTree(display, rootOf(display), &root, &parent, &children, &count))
        return;
    bool going = true;
    for (unsigned i = 0; going && i < count; i++) {
        PlatformWindow* window = reinterpret_cast<PlatformWindow*>((uintptr_t)children[i]);
        going = visitor(window, param) != 0;
        long pid = 0;
        if (!going || getLongs(display, children[i], "_NET_WM_PID", XA_CARDINAL, &pid, 1) == 1)
            continue;
        // A window manager's frame: the application's window is inside it.
        Window* inner = nullptr;
        unsigned innerCount = 0;
        if (!X->XQueryTree(display, children[i], &root, &parent, &inner, &innerCount))
            continue;
        for (unsigned j = 0; going && j < innerCount; j++)
            going = visitor(reinterpret_cast<PlatformWindow*>((uintptr_t)inner[j]), param) != 0;
        if (inner)
            X->XFree(inner);
    }
    if (children)
        X->XFree(children);
}

void platformSetTimer(PlatformWindow* window) {
    (void)window;
    sendToLoop(TimerMessage, 0);
}

int platformRunMessageLoop(void (*afterMessage)()) {
    Display* display = loopDisplay;
    for (;;) {
        while (display && X->XPending(display)) {
            XEvent event;
            X->XNextEvent(display, &event);
            afterMessage();
        }
        pollfd waits[2] = {{display ? X->XConnectionNumber(display) : -1, POLLIN, 0},
                           {wakePipe[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0)
            continue; // a signal
        if (waits[0].revents & (POLLHUP | POLLERR))
            display = nullptr; // the display went away: wait for the quit message alone
        if (waits[1].revents & POLLIN) {
            LoopMessage message{};
            if (read(wakePipe[0], &message, sizeof message) != (ssize_t)sizeof message)
                continue;
            if (message.kind == QuitMessage)
                return message.code;
            afterMessage();
        }
    }
}

void platformPostQuit(int code) {
    sendToLoop(QuitMessage, code);
}

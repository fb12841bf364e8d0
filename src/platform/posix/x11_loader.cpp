// libX11, loaded at run time with dlopen: the launcher must run where no X libraries are
// installed, and then simply shows no windows.
#include "platform/posix/x11_api.h"

#include <cstdlib>
#include <dlfcn.h>

namespace x11 {
namespace {
const char* loadWhy = nullptr;

int ignoreProtocolError(Display*, XErrorEvent*) {
    return 0;
}

template <typename F> bool resolve(void* library, const char* name, F* function) {
    *function = reinterpret_cast<F>(dlsym(library, name));
    if (!*function)
        loadWhy = "libX11.so.6 lacks a function the launcher needs";
    return *function != nullptr;
}

const Api* loadOnce() {
    static Api api;
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        loadWhy = "libX11.so.6 cannot be loaded";
        return nullptr;
    }
#define X11_RESOLVE(name)                                                                          \
    if (!resolve(library, #name, &api.name))                                                       \
        return nullptr;
    X11_RESOLVE(XInitThreads)
    X11_RESOLVE(XOpenDisplay)
    X11_RESOLVE(XCloseDisplay)
    X11_RESOLVE(XSetErrorHandler)
    X11_RESOLVE(XDefaultScreen)
    X11_RESOLVE(XRootWindow)
    X11_RESOLVE(XDefaultVisual)
    X11_RESOLVE(XDefaultDepth)
    X11_RESOLVE(XDisplayWidth)
    X11_RESOLVE(XDisplayHeight)
    X11_RESOLVE(XBlackPixel)
    X11_RESOLVE(XWhitePixel)
    X11_RESOLVE(XVisualIDFromVisual)
    X11_RESOLVE(XGetVisualInfo)
    X11_RESOLVE(XListPixmapFormats)
    X11_RESOLVE(XImageByteOrder)
    X11_RESOLVE(XFree)
    X11_RESOLVE(XCreateSimpleWindow)
    X11_RESOLVE(XDestroyWindow)
    X11_RESOLVE(XMapRaised)
    X11_RESOLVE(XMapWindow)
    X11_RESOLVE(XMoveWindow)
    X11_RESOLVE(XStoreName)
    X11_RESOLVE(XSelectInput)
    X11_RESOLVE(XSetWMProtocols)
    X11_RESOLVE(XInternAtom)
    X11_RESOLVE(XChangeProperty)
    X11_RESOLVE(XGetWindowProperty)
    X11_RESOLVE(XGetGeometry)
    X11_RESOLVE(XGetWindowAttributes)
    X11_RESOLVE(XQueryTree)
    X11_RESOLVE(XCreatePixmap)
    X11_RESOLVE(XSetWindowBackgroundPixmap)
    X11_RESOLVE(XCreateImage)
    X11_RESOLVE(XPutImage)
    X11_RESOLVE(XCreateGC)
    X11_RESOLVE(XFreeGC)
    X11_RESOLVE(XSetForeground)
    X11_RESOLVE(XSetFont)
    X11_RESOLVE(XLoadQueryFont)
    X11_RESOLVE(XTextWidth)
    X11_RESOLVE(XDrawString)
    X11_RESOLVE(XDrawRectangle)
    X11_RESOLVE(XClearWindow)
    X11_RESOLVE(XNextEvent)
    X11_RESOLVE(XPending)
    X11_RESOLVE(XLookupKeysym)
    X11_RESOLVE(XConnectionNumber)
    X11_RESOLVE(XFlush)
    X11_RESOLVE(XSync)
    X11_RESOLVE(XCreateBitmapFromData)
    X11_RESOLVE(XFreePixmap)
    X11_RESOLVE(XResourceManagerString)
    X11_RESOLVE(XGetSelectionOwner)
    X11_RESOLVE(XCreateWindow)
    X11_RESOLVE(XCreateColormap)
    X11_RESOLVE(XQueryPointer)
#undef X11_RESOLVE
    // Each thread of ours keeps to its own connection, but the JVM's toolkit shares the library.
    api.XInitThreads();
    api.XSetErrorHandler(ignoreProtocolError);
    return &api;
}
} // namespace

const Api* x11Load(const char** why) {
    static const Api* api = loadOnce();
    if (!api)
        *why = loadWhy;
    return api;
}

const ShapeApi* x11LoadShape() {
    static const ShapeApi* shape = [] {
        static ShapeApi api;
        void* library = dlopen("libXext.so.6", RTLD_NOW | RTLD_GLOBAL);
        api.XShapeCombineMask =
            library ? reinterpret_cast<void (*)(Display*, Window, int, int, int, Pixmap, int)>(
                          dlsym(library, "XShapeCombineMask"))
                    : nullptr;
        return api.XShapeCombineMask ? &api : nullptr;
    }();
    return shape;
}

const XineramaApi* x11LoadXinerama() {
    static const XineramaApi* xinerama = [] {
        static XineramaApi api;
        void* library = dlopen("libXinerama.so.1", RTLD_NOW | RTLD_GLOBAL);
        if (!library)
            return static_cast<const XineramaApi*>(nullptr);
        api.XineramaIsActive =
            reinterpret_cast<Bool (*)(Display*)>(dlsym(library, "XineramaIsActive"));
        api.XineramaQueryScreens = reinterpret_cast<XineramaScreenInfo* (*)(Display*, int*)>(
            dlsym(library, "XineramaQueryScreens"));
        return api.XineramaIsActive && api.XineramaQueryScreens
                   ? static_cast<const XineramaApi*>(&api)
                   : nullptr;
    }();
    return xinerama;
}

Display* x11OpenDisplay(const Api** api, const char** why) {
    const char* name = getenv("DISPLAY");
    if (!name || !*name) {
        *why = "no DISPLAY set";
        return nullptr;
    }
    *api = x11Load(why);
    if (!*api)
        return nullptr;
    Display* display = (*api)->XOpenDisplay(name);
    if (!display)
        *why = "the display named by DISPLAY cannot be opened";
    return display;
}
} // namespace x11

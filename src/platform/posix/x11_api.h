// The small part of Xlib that the splash window and the "Error" dialog use, declared here from
// the Xlib manual (libX11 is loaded at run time, so the launcher has no link-time dependency
// on it and needs no X headers to build).
#pragma once

#include <cstdint>

namespace x11 {
typedef unsigned long XID;
typedef XID Window;
typedef XID Drawable;
typedef XID Pixmap;
typedef XID Atom;
typedef XID Font;
typedef XID KeySym;
typedef int Bool;
typedef int Status;
struct Display;
struct Visual;
struct GCRecord;
typedef GCRecord* GC;
struct XImage;

struct XVisualInfo {
    Visual* visual;
    unsigned long visualid;
    int screen;
    int depth;
    int c_class;
    unsigned long red_mask;
    unsigned long green_mask;
    unsigned long blue_mask;
    int colormap_size;
    int bits_per_rgb;
};

struct XPixmapFormatValues {
    int depth;
    int bits_per_pixel;
    int scanline_pad;
};

struct XWindowAttributes {
    int x, y;
    int width, height;
    int border_width;
    int depth;
    Visual* visual;
    Window root;
    int c_class;
    int bit_gravity;
    int win_gravity;
    int backing_store;
    unsigned long backing_planes;
    unsigned long backing_pixel;
    Bool save_under;
    XID colormap;
    Bool map_installed;
    int map_state;
    long all_event_masks;
    long your_event_mask;
    long do_not_propagate_mask;
    Bool override_redirect;
    void* screen;
};

struct XCharStruct {
    short lbearing, rbearing, width, ascent, descent;
    unsigned short attributes;
};

struct XFontStruct {
    void* ext_data;
    Font fid;
    unsigned direction;
    unsigned min_char_or_byte2, max_char_or_byte2;
    unsigned min_byte1, max_byte1;
    Bool all_chars_exist;
    unsigned default_char;
    int n_properties;
    void* properties;
    XCharStruct min_bounds;
    XCharStruct max_bounds;
    XCharStruct* per_char;
    int ascent;
    int descent;
};

// The head every event shares, and the two kinds whose fields the dialog reads.
struct XAnyEvent {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
};
struct XClientMessageEvent {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Atom message_type;
    int format;
    long data[5];
};
union XEvent {
    int type;
    XAnyEvent any;
    XClientMessageEvent client;
    long pad[24];
};

// The attributes of XCreateWindow, of which the splash sets the background, the border and the
// colormap.
struct XSetWindowAttributes {
    Pixmap background_pixmap;
    unsigned long background_pixel;
    Pixmap border_pixmap;
    unsigned long border_pixel;
    int bit_gravity;
    int win_gravity;
    int backing_store;
    unsigned long backing_planes;
    unsigned long backing_pixel;
    Bool save_under;
    long event_mask;
    long do_not_propagate_mask;
    Bool override_redirect;
    XID colormap;
    XID cursor;
};
const unsigned long CWBackPixmap = 1L << 0;
const unsigned long CWBorderPixel = 1L << 3;
const unsigned long CWColormap = 1L << 13;
const int InputOutput = 1;
const int AllocNone = 0;
const long VisualScreenMask = 0x2;
const long VisualDepthMask = 0x4;
const long VisualClassMask = 0x8;

struct XErrorEvent;
typedef int (*XErrorHandler)(Display*, XErrorEvent*);

const int Success = 0;
const int ZPixmap = 2;
const int TrueColor = 4;
const int LSBFirst = 0;
const int IsViewable = 2;
const int PropModeReplace = 0;
const long VisualIDMask = 0x1;
const long KeyPressMask = 1L << 0;
const long ButtonPressMask = 1L << 2;
const long ButtonReleaseMask = 1L << 3;
const long ExposureMask = 1L << 15;
const int KeyPress = 2;
const int ButtonRelease = 5;
const int Expose = 12;
const int ClientMessage = 33;
const Atom XA_ATOM = 4;
const Atom XA_CARDINAL = 6;
const Atom XA_STRING = 31;
const Atom XA_WM_NORMAL_HINTS = 40;
const Atom XA_WM_SIZE_HINTS = 41;
const Atom XA_WM_CLASS = 67;
const KeySym XK_space = 0x20;
const KeySym XK_Return = 0xff0d;
const KeySym XK_Escape = 0xff1b;
const KeySym XK_KP_Enter = 0xff8d;

// The functions, resolved from libX11.so.6 by x11Load.
struct Api {
    Status (*XInitThreads)();
    Display* (*XOpenDisplay)(const char*);
    int (*XCloseDisplay)(Display*);
    XErrorHandler (*XSetErrorHandler)(XErrorHandler);
    int (*XDefaultScreen)(Display*);
    Window (*XRootWindow)(Display*, int);
    Visual* (*XDefaultVisual)(Display*, int);
    int (*XDefaultDepth)(Display*, int);
    int (*XDisplayWidth)(Display*, int);
    int (*XDisplayHeight)(Display*, int);
    unsigned long (*XBlackPixel)(Display*, int);
    unsigned long (*XWhitePixel)(Display*, int);
    unsigned long (*XVisualIDFromVisual)(Visual*);
    XVisualInfo* (*XGetVisualInfo)(Display*, long, XVisualInfo*, int*);
    XPixmapFormatValues* (*XListPixmapFormats)(Display*, int*);
    int (*XImageByteOrder)(Display*);
    int (*XFree)(void*);
    Window (*XCreateSimpleWindow)(Display*, Window, int, int, unsigned, unsigned, unsigned,
                                  unsigned long, unsigned long);
    int (*XDestroyWindow)(Display*, Window);
    int (*XMapRaised)(Display*, Window);
    int (*XMapWindow)(Display*, Window);
    int (*XMoveWindow)(Display*, Window, int, int);
    int (*XStoreName)(Display*, Window, const char*);
    int (*XSelectInput)(Display*, Window, long);
    Status (*XSetWMProtocols)(Display*, Window, Atom*, int);
    Atom (*XInternAtom)(Display*, const char*, Bool);
    int (*XChangeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
    int (*XGetWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                              unsigned long*, unsigned long*, unsigned char**);
    Status (*XGetGeometry)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                           unsigned*);
    Status (*XGetWindowAttributes)(Display*, Window, XWindowAttributes*);
    Status (*XQueryTree)(Display*, Window, Window*, Window*, Window**, unsigned*);
    Pixmap (*XCreatePixmap)(Display*, Drawable, unsigned, unsigned, unsigned);
    int (*XSetWindowBackgroundPixmap)(Display*, Window, Pixmap);
    XImage* (*XCreateImage)(Display*, Visual*, unsigned, int, int, char*, unsigned, unsigned, int,
                            int);
    int (*XPutImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
    GC (*XCreateGC)(Display*, Drawable, unsigned long, void*);
    int (*XFreeGC)(Display*, GC);
    int (*XSetForeground)(Display*, GC, unsigned long);
    int (*XSetFont)(Display*, GC, Font);
    XFontStruct* (*XLoadQueryFont)(Display*, const char*);
    int (*XTextWidth)(XFontStruct*, const char*, int);
    int (*XDrawString)(Display*, Drawable, GC, int, int, const char*, int);
    int (*XDrawRectangle)(Display*, Drawable, GC, int, int, unsigned, unsigned);
    int (*XClearWindow)(Display*, Window);
    int (*XNextEvent)(Display*, XEvent*);
    int (*XPending)(Display*);
    KeySym (*XLookupKeysym)(XEvent*, int);
    int (*XConnectionNumber)(Display*);
    int (*XFlush)(Display*);
    int (*XSync)(Display*, Bool);
    Pixmap (*XCreateBitmapFromData)(Display*, Drawable, const char*, unsigned, unsigned);
    int (*XFreePixmap)(Display*, Pixmap);
    char* (*XResourceManagerString)(Display*);
    Window (*XGetSelectionOwner)(Display*, Atom);
    Window (*XCreateWindow)(Display*, Window, int, int, unsigned, unsigned, unsigned, int, unsigned,
                            Visual*, unsigned long, XSetWindowAttributes*);
    XID (*XCreateColormap)(Display*, Window, Visual*, int);
    Bool (*XQueryPointer)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned*);
};

// The shape extension, from libXext.so.6: a window's outline from a one-bit mask.
const int ShapeBounding = 0;
const int ShapeSet = 0;
struct ShapeApi {
    void (*XShapeCombineMask)(Display*, Window, int, int, int, Pixmap, int);
};
// libXext loaded once (after libX11): null when it is missing.
const ShapeApi* x11LoadShape();

// The Xinerama extension, from libXinerama.so.1: the monitors of a screen that spans several.
// Servers with RandR answer it too.
struct XineramaScreenInfo {
    int screen_number;
    short x_org;
    short y_org;
    short width;
    short height;
};
struct XineramaApi {
    Bool (*XineramaIsActive)(Display*);
    XineramaScreenInfo* (*XineramaQueryScreens)(Display*, int*);
};
// libXinerama loaded once (after libX11): null when it is missing.
const XineramaApi* x11LoadXinerama();

// libX11 loaded once for the process: null, with *why set to a static text, when it is not
// there or lacks one of the functions above.
const Api* x11Load(const char** why);

// Opens the display named by DISPLAY: null, with *why set to a static text, when DISPLAY is
// not set, libX11 is missing or the display cannot be opened. Protocol errors (a window that
// vanished while being looked at) are ignored rather than ending the process.
Display* x11OpenDisplay(const Api** api, const char** why);
} // namespace x11

// The "Error" box on Linux: a small X11 dialog with the message and an OK button, on its own
// connection, when a display and libX11 are there; otherwise nothing beyond the console line
// that fatalError prints.
#include "platform/box_text.h"
#include "platform/platform.h"
#include "platform/posix/x11_api.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace x11;

namespace {
const int margin = 16;
const int buttonWidth = 80;
const int buttonHeight = 26;

void setAtomProperty(const Api* X, Display* display, Window window, const char* property,
                     const char* value) {
    long atom = (long)X->XInternAtom(display, value, 0);
    X->XChangeProperty(display, window, X->XInternAtom(display, property, 0), XA_ATOM, 32,
                       PropModeReplace, reinterpret_cast<const unsigned char*>(&atom), 1);
}
} // namespace

void platformShowErrorBox(const char* text) {
    const Api* X = nullptr;
    const char* why = nullptr;
    Display* display = x11OpenDisplay(&X, &why);
    if (!display)
        return;
    int screen = X->XDefaultScreen(display);
    Window root = X->XRootWindow(display, screen);
    unsigned long black = X->XBlackPixel(display, screen);
    unsigned long white = X->XWhitePixel(display, screen);
    XFontStruct* font = X->XLoadQueryFont(display, "fixed");
    int ascent = font ? font->ascent : 10;
    int lineHeight = font ? font->ascent + font->descent : 13;
    int screenWidth = X->XDisplayWidth(display, screen);
    int screenHeight = X->XDisplayHeight(display, screen);
    // The box, its frame and its button stay on the screen: the text is cut to fit. The
    // "fixed" font is one width for all and has no ellipsis character of its own.
    int charWidth = font ? X->XTextWidth(font, "M", 1) : 6;
    int maxColumns = (screenWidth - 40 - 2 * margin) / (charWidth > 0 ? charWidth : 6);
    int maxLines = (screenHeight - 80 - 3 * margin - buttonHeight) / lineHeight;
    std::vector<std::string> lines =
        fitBoxLines<char>(text ? text : "", maxLines > 0 ? (size_t)maxLines : 0,
                          maxColumns > 0 ? (size_t)maxColumns : 0, "...");

    int textWidth = 0;
    for (const std::string& line : lines) {
        int width =
            font ? X->XTextWidth(font, line.data(), (int)line.size()) : (int)line.size() * 6;
        textWidth = width > textWidth ? width : textWidth;
    }
    int width = textWidth + 2 * margin;
    width = width < 240 ? 240 : width;
    width = width > screenWidth - 40 && screenWidth > 280 ? screenWidth - 40 : width;
    int height = margin + (int)lines.size() * lineHeight + margin + buttonHeight + margin;
    Window dialog = X->XCreateSimpleWindow(display, root, (screenWidth - width) / 2,
                                           (screenHeight - height) / 2, (unsigned)width,
                                           (unsigned)height, 1, black, white);
    X->XStoreName(display, dialog, "Error");
    static const char windowClass[] = "error\0Error";
    X->XChangeProperty(display, dialog, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(windowClass), sizeof windowClass);
    setAtomProperty(X, display, dialog, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    long pid = (long)getpid();
    X->XChangeProperty(display, dialog, X->XInternAtom(display, "_NET_WM_PID", 0), XA_CARDINAL, 32,
                       PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom deleteWindow = X->XInternAtom(display, "WM_DELETE_WINDOW", 0);
    X->XSetWMProtocols(display, dialog, &deleteWindow, 1);

    Window button = X->XCreateSimpleWindow(display, dialog, (width - buttonWidth) / 2,
                                           height - margin - buttonHeight, buttonWidth,
                                           buttonHeight, 1, black, white);
    X->XStoreName(display, button, "OK");
    X->XSelectInput(display, dialog, ExposureMask | KeyPressMask);
    X->XSelectInput(display, button,
                    ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask);
    GC gc = X->XCreateGC(display, dialog, 0, nullptr);
    X->XSetForeground(display, gc, black);
    if (font)
        X->XSetFont(display, gc, font->fid);
    X->XMapWindow(display, button);
    X->XMapRaised(display, dialog);

    for (bool open = true; open;) {
        XEvent event;
        X->XNextEvent(display, &event);
        if (event.type == Expose && event.any.window == dialog) {
            for (size_t i = 0; i < lines.size(); i++)
                X->XDrawString(display, dialog, gc, margin, margin + (int)i * lineHeight + ascent,
                               lines[i].data(), (int)lines[i].size());
        } else if (event.type == Expose && event.any.window == button) {
            int labelWidth = font ? X->XTextWidth(font, "OK", 2) : 12;
            X->XDrawString(display, button, gc, (buttonWidth - labelWidth) / 2,
                           (buttonHeight - lineHeight) / 2 + ascent, "OK", 2);
        } else if (event.type == ButtonRelease && event.any.window == button) {
            open = false;
        } else if (event.type == KeyPress) {
            KeySym key = X->XLookupKeysym(&event, 0);
            open = !(key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space);
        } else if (event.type == ClientMessage && (Atom)event.client.data[0] == deleteWindow) {
            open = false;
        }
    }
    X->XFreeGC(display, gc);
    X->XDestroyWindow(display, dialog);
    X->XCloseDisplay(display);
}

// User interface on Windows: the "Error" box.
#include "platform/box_text.h"
#include "platform/platform.h"

#include <cstdlib>
#include <string>
#include <windows.h>

namespace {
// The message font's height in pixels, 16 when the system does not say.
int messageFontHeight() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return 16;
    int height = metrics.lfMessageFont.lfHeight;
    height = height < 0 ? -height : height;
    return height > 0 ? height : 16;
}
} // namespace

void platformShowErrorBox(const char* text) {
    size_t length = 0;
    uint16_t* wide = platformTextToUtf16(text ? text : "", &length);
    if (!wide) {
        MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
        return;
    }
    std::wstring message(reinterpret_cast<const wchar_t*>(wide), length);
    free(wide);
    // The box grows with its text and wraps long lines itself: cut to what keeps it, with its
    // title and button, on the work area.
    RECT area{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    int fontHeight = messageFontHeight();
    int lineHeight = fontHeight + fontHeight / 3 + 1;
    int maxLines = (int)(area.bottom - area.top - 160) / lineHeight;
    int maxColumns = (int)((area.right - area.left) / 2) / (fontHeight / 2 + 1);
    std::wstring shown;
    for (const std::wstring& line :
         fitBoxLines<wchar_t>(message, maxLines > 0 ? (size_t)maxLines : 0,
                              maxColumns > 0 ? (size_t)maxColumns : 0, L"\u2026")) {
        if (!shown.empty())
            shown += L"\n";
        shown += line;
    }
    MessageBoxW(nullptr, shown.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

#include "platform/win/screen.h"

#include "platform/win/system.h"

#include <algorithm>

namespace win {
namespace {

void FillRect(Dib& screen, const RECT& area, COLORREF color) {
    const int left = std::max<int>(area.left, 0), right = std::min<int>(area.right, screen.width);
    const int top = std::max<int>(area.top, 0), bottom = std::min<int>(area.bottom, screen.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) SetDibPixel(screen, x, y, color);
}

// The one place that decides how a window looks on the screen. Windows do
// not keep a picture of their own surface, so each shows its face colour
// over its whole rectangle.
void DrawWindow(Dib& screen, const Window& window) { FillRect(screen, window.rect, kWindowFaceColor); }

}  // namespace

Dib ComposeScreen(const System& sys) {
    Dib screen = Dib::Make(sys.Options().screen_width, sys.Options().screen_height, kScreenBitsPerPixel);
    FillRect(screen, RECT{0, 0, screen.width, screen.height}, kDesktopColor);
    for (HWND h : sys.windows.All()) {
        const Window* w = sys.windows.Find(h);
        if (w->parent == nullptr && w->visible) DrawWindow(screen, *w);
    }
    return screen;
}

}  // namespace win

#pragma once
// Window frames as the classic desktop draws them: the border, the title
// bar with its caption and buttons. A top-level window's rectangle in the
// window table is its client area; the frame lies around it.

#include "platform/win/dib.h"
#include "platform/win/types.h"

namespace win {

struct Window;

// How far the frame reaches out from the client area on each side.
struct FrameMetrics {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int caption = 0;  // height of the title bar, within `top`
};

FrameMetrics FrameOf(DWORD style, DWORD ex_style);
// The window's outer rectangle on the screen.
RECT OuterRect(const Window& window);

// Draws the frame of `window` onto `target`, with the window's outer
// top-left corner at `origin`; `active` picks the title bar's colours.
void DrawFrame(Dib& target, POINT origin, const Window& window, bool active);

// The icon a window's title bar shows: the icon's 16-pixel image.
void SetWindowSmallIcon(HWND hwnd, HICON icon);
// The icon last given to SetWindowSmallIcon, with all its sizes; only
// meaningful while the window has its small icon.
HICON WindowIcon(HWND hwnd);

// The window as it shows on the screen: its client picture, with the frame
// around it when `with_frame` is set. 32 bits per pixel.
Dib WindowPicture(const Window& window, bool with_frame, bool active);

}  // namespace win

#pragma once
// Painting: which part of a window needs repainting, and the picture each
// top-level window shows. A top-level window paints its children itself
// (they are parts of its picture), so invalid areas are kept in the
// top-level window's client coordinates.

#include "platform/win/gdi.h"
#include "platform/win/types.h"

#include <vector>

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
};

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// The area to repaint, now counted as valid; the caller composes it and
// hands the result to PresentPaint.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
BOOL UpdateWindow(HWND hwnd);

namespace win {

bool IsEmptyRect(const RECT& r);
RECT UnionRects(const RECT& a, const RECT& b);
RECT IntersectRects(const RECT& a, const RECT& b);

// A top-level window's client picture (32 bits per pixel, the client
// size), or nullptr for a window that has none yet.
const Dib* WindowSurface(HWND hwnd);
// Copies `area` of `composed` (a picture of the whole client area) onto the
// window's picture in one step.
void PresentPaint(HWND hwnd, const Dib& composed, const RECT& area);
// The areas of the picture that changed since the last call, for a host
// that shows the window on a real screen.
std::vector<RECT> TakePresentedRects(HWND hwnd);

}  // namespace win

#pragma once
// Painting: which part of a window needs repainting, and the picture each
// top-level window shows. A top-level window paints its children itself
// (they are parts of its picture), so invalid areas are kept in the
// top-level window's client coordinates.

#include "platform/win/dib.h"
#include "platform/win/types.h"

#include <cstddef>
#include <vector>

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;  // the union of `rects`
    // The area to repaint as the rectangles it is made of, none overlapping
    // much: painting each redraws only what changed.
    std::vector<RECT> rects;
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

// Most rectangles an invalid area is kept as; past them it becomes their
// union, which is cheaper to paint than many small pieces.
constexpr std::size_t kMaxInvalidRects = 8;
// Adds `r` to an invalid area. A rectangle that another covers is dropped;
// rectangles that overlap or touch are merged when their union covers no
// more than the two did, so merging never paints more. Any other overlap
// stays (painted twice, which costs less than the union would).
void AddInvalidRect(std::vector<RECT>& area, const RECT& r);

// A top-level window's client picture (32 bits per pixel, the client
// size), or nullptr for a window that has none yet.
const Dib* WindowSurface(HWND hwnd);
// The same picture for painting into, made (black, and counted as changed
// all over) when the window has none of its client size yet; nullptr for a
// child window. Painting composes straight into it.
Dib* PaintSurface(HWND hwnd);
// `area` of the window's picture has been painted: the host shows it.
void PresentPaint(HWND hwnd, const RECT& area);
// The areas of the picture that changed since the last call, for a host
// that shows the window on a real screen.
std::vector<RECT> TakePresentedRects(HWND hwnd);

}  // namespace win

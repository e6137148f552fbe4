/*
 * Invalid areas and presented changes live on top-level windows; a child's rectangle is moved into
 * its top-level window's client coordinates through TopLevel. InvalidateRect adds to the invalid
 * list and sets needs_paint, which the pump turns into WM_PAINT; BeginPaint moves the list into
 * the PAINTSTRUCT and clears the mark. Drawing goes to the top-level window's 32-bit surface from
 * PaintSurface, and PresentPaint records which parts changed until TakePresentedRects collects
 * them.
 */
#include "platform/win/painting.h"

#include "platform/win/session.h"
#include "platform/win/window_table.h"

#include <algorithm>
#include <cstring>
#include <cstdint>

namespace win {
namespace {

Window* Find(HWND hwnd) { return CurrentSession().windows.Find(hwnd); }

// The top-level window a window is part of, and the window's client origin
// in that window's client area.
Window* TopLevel(HWND hwnd, POINT& offset) {
    Window* w = Find(hwnd);
    offset = POINT{};
    // Each window's own left and top up the chain are summed: a child at (10, 5) inside a child at
    // (20, 30) of the top-level window gives (30, 35).
    while (w != nullptr && w->parent != nullptr) {
        offset.x += w->rect.left;
        offset.y += w->rect.top;
        w = Find(w->parent);
    }
    // Null when the window or any ancestor is not in the table.
    return w;
}

RECT ClientArea(const Window& w) { return RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top}; }

std::int64_t Area(const RECT& r) {
    return IsEmptyRect(r) ? 0 : static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
}

bool Covers(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

bool OverlapOrTouch(const RECT& a, const RECT& b) {
    // Shared edges count: {0,0,10,10} and {10,0,20,10} touch.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

RECT UnionOf(const std::vector<RECT>& area) {
    RECT all{};
    for (const RECT& r : area) all = UnionRects(all, r);
    return all;
}

}  // namespace

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT UnionRects(const RECT& a, const RECT& b) {
    if (IsEmptyRect(a)) return b;
    if (IsEmptyRect(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT IntersectRects(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsEmptyRect(r)) r = RECT{};
    return r;
}

void AddInvalidRect(std::vector<RECT>& area, const RECT& r) {
    if (IsEmptyRect(r)) return;
    for (const RECT& e : area)
        if (Covers(e, r)) return;
    RECT added = r;
    // A merge grows the rectangle, which may let it take in others.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = area.begin(); it != area.end(); ++it) {
            const RECT both = UnionRects(*it, added);
            // A merge is taken only when the union adds no area beyond the two: the touching pair
            // above unites at 200 against 100 plus 100, while {0,0,10,10} and {5,5,15,15} would
            // make 225 against 200 and both stay.
            if (Covers(added, *it) || (OverlapOrTouch(*it, added) && Area(both) <= Area(*it) + Area(added))) {
                added = both;
                area.erase(it);
                merged = true;
                break;
            }
        }
    }
    area.push_back(added);
    // Past kMaxInvalidRects the whole list becomes its one bounding rectangle.
    if (area.size() > kMaxInvalidRects) area.assign(1, UnionOf(area));
}

const Dib* WindowSurface(HWND hwnd) {
    const Window* w = Find(hwnd);
    // Null for a child, a missing window, or a surface never made (width 0).
    if (w == nullptr || w->parent != nullptr || w->surface.width == 0) return nullptr;
    return &w->surface;
}

Dib* PaintSurface(HWND hwnd) {
    Window* w = Find(hwnd);
    if (w == nullptr || w->parent != nullptr) return nullptr;
    const RECT client = ClientArea(*w);
    // A surface of another size or depth is made anew, and the whole client area then counts as
    // presented.
    if (w->surface.width != client.right || w->surface.height != client.bottom || w->surface.bits_per_pixel != 32) {
        w->surface = Dib::Make(client.right, client.bottom, 32);
        w->presented.clear();
        w->presented.push_back(client);
    }
    return &w->surface;
}

void PresentPaint(HWND hwnd, const RECT& area) {
    Window* w = Find(hwnd);
    if (w == nullptr || w->parent != nullptr) return;
    // Changes are clipped to the surface; nothing outside it is recorded.
    const RECT r = IntersectRects(area, RECT{0, 0, w->surface.width, w->surface.height});
    if (IsEmptyRect(r)) return;
    // Nobody may be looking (a session without a screen): what changed is
    // then kept as one rectangle rather than a list that grows each tick.
    constexpr std::size_t kMostKept = 32;
    if (w->presented.size() >= kMostKept) {
        RECT all{};
        for (const RECT& p : w->presented) all = UnionRects(all, p);
        w->presented.assign(1, all);
    }
    w->presented.push_back(r);
}

std::vector<RECT> TakePresentedRects(HWND hwnd) {
    Window* w = Find(hwnd);
    if (w == nullptr) return {};
    std::vector<RECT> out;
    // The swap leaves the window's list empty for the next changes.
    out.swap(w->presented);
    return out;
}

}  // namespace win

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
    POINT offset;
    win::Window* top = win::TopLevel(hwnd, offset);
    const win::Window* self = win::Find(hwnd);
    if (top == nullptr || self == nullptr) return FALSE;
    // A null rectangle means the whole client area of hwnd itself; the erase flag is ignored.
    RECT r = rect != nullptr ? *rect : win::ClientArea(*self);
    r.left += offset.x;
    r.right += offset.x;
    r.top += offset.y;
    r.bottom += offset.y;
    r = win::IntersectRects(r, win::ClientArea(*top));
    // A rectangle clipped away entirely still succeeds but marks nothing for painting.
    if (win::IsEmptyRect(r)) return TRUE;
    win::AddInvalidRect(top->invalid, r);
    top->needs_paint = true;
    return TRUE;
}

// The rectangle is ignored: all of the top-level window's invalid area is cleared.
BOOL ValidateRect(HWND hwnd, const RECT*) {
    POINT offset;
    win::Window* top = win::TopLevel(hwnd, offset);
    if (top == nullptr) return FALSE;
    top->invalid.clear();
    top->needs_paint = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
    // This reads the invalid list of hwnd itself, not of its top-level window.
    const win::Window* w = win::Find(hwnd);
    if (w == nullptr) return FALSE;
    const RECT all = win::UnionOf(w->invalid);
    if (rect != nullptr) *rect = all;
    return win::IsEmptyRect(all) ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    win::Window* w = win::Find(hwnd);
    if (w == nullptr || paint == nullptr) return nullptr;
    // The swap leaves the PAINTSTRUCT's old rectangles in the window, and the clear then discards
    // them.
    paint->rects.swap(w->invalid);
    w->invalid.clear();
    paint->rcPaint = win::UnionOf(paint->rects);
    paint->fErase = FALSE;
    w->needs_paint = false;
    // Painting goes to a picture of the caller's own; the handle only says
    // that painting has begun.
    paint->hdc = reinterpret_cast<HDC>(hwnd);
    return paint->hdc;
}

// Nothing is left to finish: BeginPaint already emptied the invalid area and cleared the mark.
BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

BOOL UpdateWindow(HWND hwnd) {
    win::Window* w = win::Find(hwnd);
    if (w == nullptr) return FALSE;
    // The window procedure is called directly, bypassing the queue, under the same visibility rule
    // as the pump's WM_PAINT.
    if (w->needs_paint && w->visible) {
        w->needs_paint = false;
        w->proc(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

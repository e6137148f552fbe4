/*
 * Supplies a fixed colour scheme and paints into a Dib. Every primitive ends in FillDibRect, which
 * clips to the bitmap and writes 24- and 32-bit rows directly, or sets other depths pixel by
 * pixel. Lines are one-pixel rectangles, and DibEdge stacks two one-pixel frames whose sides are
 * clipped fills.
 */
#include "platform/win/draw.h"

#include "platform/win/painting.h"

#include <algorithm>

// A fixed table that reads no settings, so the same index always gives the same colour.
DWORD GetSysColor(int index) {
    switch (index) {
        case COLOR_BACKGROUND: return 0x808000;  // teal desktop
        case COLOR_ACTIVECAPTION: return 0x6A240A;
        case COLOR_GRADIENTACTIVECAPTION: return 0xF0CAA6;
        case COLOR_INACTIVECAPTION: return 0x808080;
        case COLOR_GRADIENTINACTIVECAPTION: return 0xC0C0C0;
        case COLOR_CAPTIONTEXT: return 0xFFFFFF;
        case COLOR_INACTIVECAPTIONTEXT: return 0xC8D0D4;
        case COLOR_WINDOW: return 0xFFFFFF;
        case COLOR_WINDOWFRAME: return 0x000000;
        case COLOR_WINDOWTEXT: return 0x000000;
        case COLOR_HIGHLIGHT: return 0x6A240A;
        case COLOR_HIGHLIGHTTEXT: return 0xFFFFFF;
        case COLOR_BTNFACE: return 0xC8D0D4;
        case COLOR_3DLIGHT: return 0xC8D0D4;
        case COLOR_BTNSHADOW: return 0x808080;
        case COLOR_GRAYTEXT: return 0x808080;
        case COLOR_BTNTEXT: return 0x000000;
        case COLOR_BTNHIGHLIGHT: return 0xFFFFFF;
        case COLOR_3DDKSHADOW: return 0x404040;
        // An index outside the table gives black rather than an error.
        default: return 0x000000;
    }
}

namespace win {
namespace {

// Cuts `area` to the bitmap's own bounds, so callers may pass rectangles that stick out or lie
// wholly outside.
RECT Clip(const Dib& target, const RECT& area) { return IntersectRects(area, RECT{0, 0, target.width, target.height}); }

}  // namespace

void FillDibRect(Dib& target, const RECT& area, COLORREF color) {
    const RECT r = Clip(target, area);
    if (IsEmptyRect(r)) return;
    if (target.bits_per_pixel == 32) {
        // Swaps the red and blue bytes of the COLORREF: 0x00123456 becomes 0x00563412, which on a
        // little-endian host lies in memory as blue 0x12, green 0x34, red 0x56, the byte order
        // PutDibPixel also writes, with the fourth byte zero.
        const std::uint32_t value = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
        for (int y = r.top; y < r.bottom; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(target.Row(y));
            std::fill(row + r.left, row + r.right, value);
        }
        return;
    }
    if (target.bits_per_pixel == 24) {
        const std::uint8_t b = static_cast<std::uint8_t>(color >> 16), g = static_cast<std::uint8_t>(color >> 8),
                           rr = static_cast<std::uint8_t>(color);
        for (int y = r.top; y < r.bottom; ++y) {
            std::uint8_t* p = target.Row(y) + static_cast<std::size_t>(r.left) * 3;
            for (int x = r.left; x < r.right; ++x, p += 3) {
                p[0] = b;
                p[1] = g;
                p[2] = rr;
            }
        }
        return;
    }
    // Other depths go pixel by pixel; the clip above keeps every x and y inside the bitmap.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) SetDibPixel(target, x, y, color);
}

void DibHLine(Dib& target, int x0, int x1, int y, COLORREF color) {
    FillDibRect(target, RECT{x0, y, x1, y + 1}, color);
}

void DibVLine(Dib& target, int x, int y0, int y1, COLORREF color) {
    FillDibRect(target, RECT{x, y0, x + 1, y1}, color);
}

void DibFrame3D(Dib& target, const RECT& area, COLORREF top_left, COLORREF bottom_right, const RECT* clip) {
    if (IsEmptyRect(area)) return;
    const auto side = [&](const RECT& r, COLORREF color) {
        FillDibRect(target, clip != nullptr ? IntersectRects(r, *clip) : r, color);
    };
    // The top and left strips stop one pixel short, so the bottom-right colour owns the top-right
    // and bottom-left corners: for area {0,0,4,3} the top covers x 0 to 2, and pixels (3,0) and
    // (0,2) take `bottom_right`.
    side(RECT{area.left, area.top, area.right - 1, area.top + 1}, top_left);
    side(RECT{area.left, area.top, area.left + 1, area.bottom - 1}, top_left);
    side(RECT{area.left, area.bottom - 1, area.right, area.bottom}, bottom_right);
    side(RECT{area.right - 1, area.top, area.right, area.bottom}, bottom_right);
}

void DibEdge(Dib& target, const RECT& area, Edge edge, const RECT* clip) {
    const COLORREF light = GetSysColor(COLOR_3DLIGHT), white = GetSysColor(COLOR_BTNHIGHLIGHT),
                   shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    // The outer frame goes on `area` and a second one on this rectangle one pixel in, giving two
    // pixels per side.
    const RECT inner{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
    switch (edge) {
        case Edge::Raised:
            DibFrame3D(target, area, light, dark, clip);
            DibFrame3D(target, inner, white, shadow, clip);
            break;
        case Edge::Button:
            DibFrame3D(target, area, white, dark, clip);
            DibFrame3D(target, inner, light, shadow, clip);
            break;
        case Edge::Sunken:
            DibFrame3D(target, area, shadow, white, clip);
            DibFrame3D(target, inner, dark, light, clip);
            break;
        case Edge::ButtonPressed:
            DibFrame3D(target, area, dark, dark, clip);
            DibFrame3D(target, inner, shadow, shadow, clip);
            break;
    }
}

}  // namespace win

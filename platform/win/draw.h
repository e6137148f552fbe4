#pragma once
// The desktop's colour scheme and the drawing primitives that windows and
// controls are painted with: filled rectangles, lines and the classic
// three-dimensional edges, on any bitmap, clipped to it.

#include "platform/win/dib.h"
#include "platform/win/types.h"

// System colour indexes.
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;

// The classic scheme's colours, COLORREF 0x00BBGGRR.
DWORD GetSysColor(int index);

namespace win {

// One pixel inside the bitmap, set or combined by exclusive-or; 24- and
// 32-bit bitmaps are written directly.
inline void PutDibPixel(Dib& target, int x, int y, COLORREF color, bool xor_pixels = false) {
    if (target.bits_per_pixel == 24 || target.bits_per_pixel == 32) {
        std::uint8_t* p = target.Row(y) + static_cast<std::size_t>(x) * (target.bits_per_pixel / 8);
        const auto b = static_cast<std::uint8_t>(color >> 16), g = static_cast<std::uint8_t>(color >> 8),
                   r = static_cast<std::uint8_t>(color);
        if (xor_pixels) {
            p[0] ^= b;
            p[1] ^= g;
            p[2] ^= r;
        } else {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
        return;
    }
    SetDibPixel(target, x, y, xor_pixels ? (GetDibPixel(target, x, y) ^ color) : color);
}

// `area` is cut to the bitmap first; right and bottom are exclusive.
void FillDibRect(Dib& target, const RECT& area, COLORREF color);
void DibHLine(Dib& target, int x0, int x1, int y, COLORREF color);  // x1 exclusive
void DibVLine(Dib& target, int x, int y0, int y1, COLORREF color);  // y1 exclusive
// A one-pixel edge: `top_left` along the top and left, `bottom_right`
// along the bottom and right; only inside `clip` when one is given.
void DibFrame3D(Dib& target, const RECT& area, COLORREF top_left, COLORREF bottom_right, const RECT* clip = nullptr);

// Classic edges of two pixels each.
enum class Edge { Raised, Sunken, Button, ButtonPressed };
void DibEdge(Dib& target, const RECT& area, Edge edge, const RECT* clip = nullptr);

}  // namespace win

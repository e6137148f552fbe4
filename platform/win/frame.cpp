/*
 * Works out and paints classic window frames. FrameOf turns style bits into border and caption
 * thickness, and OuterRect grows the client rectangle by them. DrawFrame paints the border, a
 * gradient title bar, the small icon, the caption buttons and the title onto a Dib at a given
 * origin. WindowPicture composes that frame and the client surface into a new 32-bit Dib. A
 * handle-to-icon map kept beside the window table records the icon last given to each window.
 */
#include "platform/win/frame.h"

#include "platform/win/draw.h"
#include "platform/win/icons.h"
#include "platform/win/painting.h"
#include "platform/win/session.h"
#include "platform/win/icons_calls.h"
#include "platform/win/window_table.h"
#include "platform/win/text.h"

#include <algorithm>
#include <map>
#include <cstring>

namespace win {
namespace {

constexpr int kBorder = 3;    // fixed frames: two edge pixels and one of face
constexpr int kCaption = 19;  // title bar and the line below it
constexpr int kToolCaption = 16;
constexpr int kButtonWidth = 16, kButtonHeight = 14;
constexpr int kToolButton = 12;

bool IsTool(const Window& w) { return (w.ex_style & WS_EX_TOOLWINDOW) != 0; }

// The title bar buttons, right to left, in the window's outer coordinates.
RECT CloseButtonRect(const Window& w, int outer_width) {
    // The button is centred in the caption minus its bottom line: caption 19 and height 14 give
    // top 3 + (19 - 1 - 14) / 2 = 5, and an outer width of 200 gives {179, 5, 195, 19}.
    const FrameMetrics m = FrameOf(w.style, w.ex_style);
    const int bw = IsTool(w) ? kToolButton : kButtonWidth, bh = IsTool(w) ? kToolButton : kButtonHeight;
    const int top = kBorder + (m.caption - 1 - bh) / 2;
    const int right = outer_width - kBorder - 2;
    return RECT{right - bw, top, right, top + bh};
}

RECT MinimizeButtonRect(const Window& w, int outer_width) {
    // With close at left 179 and 16 wide, maximise spans 161 to 177 and minimise 145 to 161,
    // touching it with no gap.
    const RECT close = CloseButtonRect(w, outer_width);
    const int width = close.right - close.left;
    // The maximise button sits between them, greyed when the window has none.
    const int right = close.left - 2 - width;
    return RECT{right - width, close.top, right, close.bottom};
}

RECT MaximizeButtonRect(const Window& w, int outer_width) {
    const RECT close = CloseButtonRect(w, outer_width);
    const int width = close.right - close.left;
    return RECT{close.left - 2 - width, close.top, close.left - 2, close.bottom};
}

// Paints each '#' of `count` rows in `color`, starting at (x0, y0); rows may differ in length, and
// pixels outside the target are skipped.
void Glyph(Dib& target, int x0, int y0, const char* const rows[], int count, COLORREF color) {
    for (int y = 0; y < count; ++y)
        for (int x = 0; rows[y][x] != '\0'; ++x)
            if (rows[y][x] == '#' && target.Contains(x0 + x, y0 + y)) SetDibPixel(target, x0 + x, y0 + y, color);
}

// kind 0 is close, 1 is minimise, and any other value is maximise; each is a face-coloured raised
// button with its glyph on top.
void DrawCaptionButton(Dib& target, const RECT& r, int kind, bool enabled) {
    FillDibRect(target, r, GetSysColor(COLOR_BTNFACE));
    DibEdge(target, r, Edge::Button);
    static const char* const close_glyph[] = {"##    ##", " ##  ## ", "  ####  ", "   ##   ",
                                              "  ####  ", " ##  ## ", "##    ##"};
    static const char* const small_close[] = {"#     #", " #   # ", "  # #  ", "   #   ",
                                              "  # #  ", " #   # ", "#     #"};
    static const char* const minimize_glyph[] = {"######", "######"};
    static const char* const maximize_glyph[] = {"#########", "#########", "#       #", "#       #",
                                                 "#       #", "#       #", "#       #", "#########"};
    const int w = r.right - r.left, h = r.bottom - r.top;
    const COLORREF ink = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    if (kind == 0) {
        // Buttons narrower than 16, such as the 12-pixel tool-window ones, take the 7-wide cross:
        // at 12 by 12 it starts 2 pixels in on each axis.
        if (w >= 16)
            Glyph(target, r.left + (w - 8) / 2, r.top + (h - 7) / 2, close_glyph, 7, ink);
        else
            Glyph(target, r.left + (w - 7) / 2, r.top + (h - 7) / 2, small_close, 7, ink);
    } else if (kind == 1) {
        // The two-row bar sits at rows bottom - 5 and bottom - 4.
        Glyph(target, r.left + 4, r.bottom - 5, minimize_glyph, 2, ink);
    } else {
        // When greyed, a highlight copy one pixel right and down is painted under the grey glyph,
        // so it looks engraved.
        if (!enabled) Glyph(target, r.left + 4, r.top + 3, maximize_glyph, 8, GetSysColor(COLOR_BTNHIGHLIGHT));
        Glyph(target, r.left + 3, r.top + 2, maximize_glyph, 8, ink);
    }
}

// Each font is built once, on its first use, and then kept.
const Font& CaptionFont(bool tool) {
    static const Font caption("Tahoma", 11, true);
    static const Font small("Tahoma", 11, true);
    return tool ? small : caption;
}

}  // namespace

// Child windows get no frame. Any dialog, thick or modal frame, or a full caption, gives 3 pixels
// on each side, and WS_BORDER alone gives 1. The caption needs both WS_CAPTION bits and adds its
// height to top. An overlapped window gets 3, 22, 3, 3 with caption 19.
FrameMetrics FrameOf(DWORD style, DWORD ex_style) {
    FrameMetrics m;
    if ((style & WS_CHILD) != 0) return m;
    if ((style & WS_CAPTION) == WS_CAPTION || (style & (WS_DLGFRAME | WS_THICKFRAME)) != 0 ||
        (ex_style & WS_EX_DLGMODALFRAME) != 0) {
        m.left = m.right = m.bottom = kBorder;
        m.top = kBorder;
    } else if ((style & WS_BORDER) != 0) {
        m.left = m.right = m.bottom = m.top = 1;
    }
    if ((style & WS_CAPTION) == WS_CAPTION) {
        m.caption = (ex_style & WS_EX_TOOLWINDOW) != 0 ? kToolCaption : kCaption;
        m.top += m.caption;
    }
    return m;
}

// Client {100, 100, 300, 200} with a 3-pixel frame and a 19-pixel caption gives {97, 78, 303,
// 203}.
RECT OuterRect(const Window& window) {
    const FrameMetrics m = FrameOf(window.style, window.ex_style);
    return RECT{window.rect.left - m.left, window.rect.top - m.top, window.rect.right + m.right,
                window.rect.bottom + m.bottom};
}

void DrawFrame(Dib& target, POINT origin, const Window& window, bool active) {
    const FrameMetrics m = FrameOf(window.style, window.ex_style);
    const RECT outer = OuterRect(window);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    const RECT all{origin.x, origin.y, origin.x + width, origin.y + height};
    // A frameless window paints nothing, even though the rectangle above was worked out.
    if (m.left == 0 && m.top == 0) return;
    // The 1-pixel border is a flat outline: both DibFrame3D colours are the window-frame colour.
    if (m.left == 1) {
        DibFrame3D(target, all, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
        return;
    }
    // Border: raised edge, then one pixel of face.
    DibEdge(target, all, Edge::Raised);
    // This third ring, 2 pixels in, completes the kBorder of 3 with face colour.
    DibFrame3D(target, RECT{all.left + 2, all.top + 2, all.right - 2, all.bottom - 2}, GetSysColor(COLOR_BTNFACE),
               GetSysColor(COLOR_BTNFACE));
    if (m.caption == 0) return;
    // Title bar: a gradient from the caption colour to its second colour,
    // and a line of face below it.
    const RECT bar{all.left + kBorder, all.top + kBorder, all.right - kBorder, all.top + kBorder + m.caption - 1};
    const COLORREF from = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    const COLORREF to = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
    // Clamped to 1 so a bar one pixel wide or less does not divide by zero; t / span reaches 1 at
    // the last column, so that column is exactly `to`.
    const int span = std::max<int>(1, bar.right - bar.left - 1);
    for (int x = bar.left; x < bar.right; ++x) {
        const int t = x - bar.left;
        // Each 8-bit channel is interpolated on its own: from 0 and to 255 over span 100 give 127
        // at t 50.
        const auto mix = [&](int shift) {
            const int a = static_cast<int>((from >> shift) & 0xFF), b = static_cast<int>((to >> shift) & 0xFF);
            return static_cast<COLORREF>(a + (b - a) * t / span) << shift;
        };
        DibVLine(target, x, bar.top, bar.bottom, mix(0) | mix(8) | mix(16));
    }
    DibHLine(target, bar.left, bar.right, bar.bottom, GetSysColor(COLOR_BTNFACE));
    int text_left = bar.left + 2;
    // Tool windows never show the icon, even when they have one.
    if (window.small_icon.width > 0 && !IsTool(window)) {
        // The window's small icon, alpha-blended onto the bar.
        const Dib& icon = window.small_icon;
        const int ix = bar.left + 1, iy = bar.top + (bar.bottom - bar.top - icon.height) / 2;
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x) {
                if (!target.Contains(ix + x, iy + y)) continue;
                const std::uint8_t* s = icon.Row(y) + x * 4;
                const COLORREF under = GetDibPixel(target, ix + x, iy + y);
                const auto blend = [&](int shift, int channel) {
                    const int u = static_cast<int>((under >> shift) & 0xFF);
                    // The icon's bytes are read with alpha at index 3, and index 2 goes to the
                    // COLORREF's low byte. Blending rounds to nearest: colour 200 at alpha 128
                    // over 100 gives (25600 + 12700 + 127) / 255 = 150.
                    return static_cast<COLORREF>((s[channel] * s[3] + u * (255 - s[3]) + 127) / 255) << shift;
                };
                SetDibPixel(target, ix + x, iy + y, blend(0, 2) | blend(8, 1) | blend(16, 0));
            }
        text_left = ix + icon.width + 2;
    }
    int text_right = bar.right - 2;
    // Button rectangles come back in the window's outer coordinates and are shifted by origin
    // before drawing.
    const RECT close = CloseButtonRect(window, width);
    if (window.style & WS_SYSMENU) {
        const RECT at{origin.x + close.left, origin.y + close.top, origin.x + close.right, origin.y + close.bottom};
        DrawCaptionButton(target, at, 0, true);
        text_right = at.left - 2;
        // Minimise and maximise appear together and only without WS_EX_TOOLWINDOW; maximise is
        // drawn greyed when WS_MAXIMIZEBOX is missing.
        if ((window.style & WS_MINIMIZEBOX) && !IsTool(window)) {
            const RECT max = MaximizeButtonRect(window, width), min = MinimizeButtonRect(window, width);
            const RECT max_at{origin.x + max.left, origin.y + max.top, origin.x + max.right, origin.y + max.bottom};
            const RECT min_at{origin.x + min.left, origin.y + min.top, origin.x + min.right, origin.y + min.bottom};
            DrawCaptionButton(target, max_at, 2, (window.style & WS_MAXIMIZEBOX) != 0);
            DrawCaptionButton(target, min_at, 1, true);
            text_right = min_at.left - 2;
        }
    }
    const Font& font = CaptionFont(IsTool(window));
    const COLORREF ink = GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
    // The title is centred vertically, rounding down less: a bar 18 high and a font 11 high give
    // an offset of 4. It is clipped at text_right, so it stops 2 pixels short of the leftmost
    // button.
    font.Draw(target, text_left, bar.top + (bar.bottom - bar.top - font.Height() + 1) / 2, window.text, ink,
              RECT{text_left, bar.top, text_right, bar.bottom});
}

Dib WindowPicture(const Window& window, bool with_frame, bool active) {
    // Without the frame the metrics stay zero and the picture is the client area alone.
    const FrameMetrics m = with_frame ? FrameOf(window.style, window.ex_style) : FrameMetrics{};
    const int cw = window.rect.right - window.rect.left, ch = window.rect.bottom - window.rect.top;
    Dib picture = Dib::Make(cw + m.left + m.right, ch + m.top + m.bottom, 32);
    // The face fill shows wherever the surface is smaller than the client area.
    FillDibRect(picture, RECT{0, 0, picture.width, picture.height}, GetSysColor(COLOR_BTNFACE));
    if (with_frame) DrawFrame(picture, POINT{0, 0}, window, active);
    const Dib& surface = window.surface;
    const int w = std::min(cw, surface.width), h = std::min(ch, surface.height);
    // Rows are copied only from 32-bit surfaces, clipped to the smaller of the client and surface
    // sizes, and placed at (m.left, m.top).
    if (surface.bits_per_pixel == 32 && w > 0)
        for (int y = 0; y < h; ++y)
            std::memcpy(picture.Row(y + m.top) + static_cast<std::size_t>(m.left) * 4, surface.Row(y),
                        static_cast<std::size_t>(w) * 4);
    return picture;
}

}  // namespace win

namespace win {

namespace {
// Beside the window table, which keeps only the picture the frame draws.
std::map<HWND, HICON>& WindowIcons() {
    // Lives for the whole program; nothing here removes an entry.
    static std::map<HWND, HICON> icons;
    return icons;
}
}  // namespace

HICON WindowIcon(HWND hwnd) {
    const auto it = WindowIcons().find(hwnd);
    return it == WindowIcons().end() ? nullptr : it->second;
}

void SetWindowSmallIcon(HWND hwnd, HICON icon) {
    Window* w = CurrentSession().windows.Find(hwnd);
    // An unknown window leaves both the map and any icon untouched.
    if (w == nullptr) return;
    // The handle is recorded even when it has no 16-pixel image, though the title bar then shows
    // none.
    WindowIcons()[hwnd] = icon;
    const Dib* image = icon != nullptr ? GetIconImage(icon, 16) : nullptr;
    if (image == nullptr) {
        w->small_icon = Dib{};
        return;
    }
    w->small_icon = *image;
}

}  // namespace win

/*
 * Wraps a host font face as the desktop's font and draws its text onto DIBs. The face opens once,
 * for the current screen density, and is shared by reference count, so copies of a Font use one
 * face. Text is rendered to a one-bit mask and only the covered pixels are set.
 */
#include "platform/win/text.h"

#include "platform/host/fonts.h"
#include "platform/win/draw.h"
#include "platform/win/painting.h"
#include "platform/win/session.h"
#include "platform/win/system_options.h"

#include <algorithm>

namespace win {

namespace {

// The screen's dots per inch: the faces made of bitmaps are drawn for it.
int ScreenDensity() { return HasCurrentSession() ? CurrentSession().options.dpi : 96; }

}  // namespace

Font::Font(const std::string& face, int height, bool bold)
    : face_(host::Font::open(face, height, bold, ScreenDensity())) {}

int Font::Height() const { return face_->text_height(); }
int Font::TextWidth(std::string_view text) const { return face_->text_width(text); }

void Font::Draw(Dib& target, int x, int y, std::string_view text, COLORREF color, const RECT& clip,
                bool xor_pixels) const {
    if (text.empty()) return;
    const RECT area = IntersectRects(clip, RECT{0, 0, target.width, target.height});
    if (IsEmptyRect(area)) return;
    const host::TextMask mask = face_->render(text);
    // Only where the mask placed at (x, y) overlaps the clipped area is visited, and the mask is
    // read relative to (x, y): with x = -3 and area.left = 0, drawing starts at the mask's fourth
    // column.
    const int top = std::max<int>(y, area.top), bottom = std::min<int>(y + mask.height, area.bottom);
    const int left = std::max<int>(x, area.left), right = std::min<int>(x + mask.width, area.right);
    for (int py = top; py < bottom; ++py)
        for (int px = left; px < right; ++px)
            if (mask.at(px - x, py - y)) PutDibPixel(target, px, py, color, xor_pixels);
}

}  // namespace win

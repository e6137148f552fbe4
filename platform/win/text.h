#pragma once
// Text on the emulated desktop: fonts by face name and pixel height,
// measured and drawn one bit per pixel onto bitmaps.

#include "platform/win/dib.h"
#include "platform/win/types.h"

#include <memory>
#include <string>
#include <string_view>

namespace host {
class Font;
}

namespace win {

class Font {
public:
    // `height` is the character height in pixels (the em size), `face` the
    // face name the program asks for; a missing face gets the nearest one.
    Font(const std::string& face, int height, bool bold = false);

    int Height() const;  // text height: ascent plus descent
    int TextWidth(std::string_view text) const;

    // Draws one line with its top-left corner at (x, y), in `color`, only
    // inside `clip` (which is also cut to the bitmap); the background is
    // left as it is. With `xor_pixels` the text's pixels are combined with
    // the bitmap's by exclusive-or instead.
    void Draw(Dib& target, int x, int y, std::string_view text, COLORREF color, const RECT& clip,
              bool xor_pixels = false) const;

private:
    std::shared_ptr<const host::Font> face_;
};

}  // namespace win

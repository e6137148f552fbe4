#pragma once
// Text for the emulated desktop: the classic faces rendered as on that
// era's screens, one bit per pixel, no anti-aliasing, so colours are exact.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// One line of text as a bit mask: `height` rows of `width` cells, 1 where
// the text's ink is. The mask is exactly text_width() x text_height() of the
// font for that text; the baseline lies `ascent` rows below the top.
struct TextMask {
    int width = 0;
    int height = 0;
    int ascent = 0;
    std::vector<std::uint8_t> ink;  // width * height, row-major, 0 or 1
    bool at(int x, int y) const { return ink[static_cast<std::size_t>(y) * width + x] != 0; }
};

class Font {
public:
    // The face a family name stands for: "Tahoma", "MS Sans Serif",
    // "System" (and "Tahoma" bold) from the installed Wine faces, else
    // fontconfig's nearest face. `pixel_height` is the character height
    // (the em size in pixels, what a negative lfHeight asks for). Never
    // fails while any face is installed; throws std::runtime_error when
    // none at all can be found. `density` is the screen's dots per inch:
    // faces made only of bitmaps (the Wine faces are) come magnified on
    // a screen denser than 96, as that screen's own bitmaps would be.
    static std::shared_ptr<const Font> open(const std::string& family, int pixel_height, bool bold = false,
                                            int density = 96);

    // The file the face came from, and whether it is the named face itself
    // or a stand-in.
    virtual const std::string& file() const = 0;
    virtual bool is_substitute() const = 0;

    // Line metrics as the desktop reports them: ascent + descent = height
    // (13 for Tahoma and MS Sans Serif at 11 pixels).
    virtual int ascent() const = 0;
    virtual int descent() const = 0;
    int text_height() const { return ascent() + descent(); }
    // Advance width of a UTF-8 string (no kerning); invalid bytes count as
    // one replacement character each.
    virtual int text_width(std::string_view utf8) const = 0;
    virtual TextMask render(std::string_view utf8) const = 0;

    virtual ~Font() = default;
};

}  // namespace host

/*
 * Draws a number as eight vertical bars, each white or black in its top half and the opposite
 * below, and reads it back from a packed frame or a bitmap through one routine that samples green
 * levels via a callback.
 */
#include "support/numbered_pictures.h"

#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <functional>

namespace testing_support {
namespace {

constexpr int bar_width = 8;

// `green(x, y)` is the green level of a pixel.
int ReadNumber(int width, int height, const std::function<int(int, int)>& green) {
    if (width < 8 * bar_width || height < 4) return -1;
    const auto bit = [&](int bar, int y) {
        // Each bar is sampled at its centre column; levels from 64 to 192 count as neither bit.
        const int level = green(bar * bar_width + bar_width / 2, y);
        return level > 192 ? 1 : level < 64 ? 0 : -1;
    };
    int number = 0;
    for (int bar = 0; bar < 8; ++bar) {
        const int top = bit(bar, height / 4), bottom = bit(bar, height * 3 / 4);
        // A bar must read opposite bits at a quarter and three quarters of the height, so a grey,
        // blended or uniform bar makes the whole picture read as no number.
        if (top < 0 || bottom < 0 || top == bottom) return -1;
        // Bits enter most significant first: bars reading 1, 0, 1 and then five 0s give 160.
        number = number << 1 | top;
    }
    return number;
}

}  // namespace

host::Frame NumberedPicture(int Width, int Height, int Number) {
    host::Frame f{Width, Height, std::vector<std::uint8_t>(static_cast<std::size_t>(Width) * Height * 3)};
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // Columns beyond the eighth bar are clamped into bar 7, so a wider picture just widens
            // the last bar.
            const int bar = std::min(x / bar_width, 7);
            // The comparison inverts the bit in the bottom half: for Number 5, bar 7 is white on
            // top and black below.
            const bool set = (Number >> (7 - bar) & 1) != (y >= Height / 2);
            std::fill_n(f.bgr.begin() + (static_cast<std::ptrdiff_t>(y) * Width + x) * 3, 3, set ? 255 : 0);
        }
    return f;
}

int NumberShown(const host::Frame& Picture) {
    // A frame whose storage is not exactly width times height times 3 bytes reads as showing no
    // number.
    if (Picture.bgr.size() != static_cast<std::size_t>(Picture.width) * Picture.height * 3) return -1;
    return ReadNumber(Picture.width, Picture.height, [&](int x, int y) {
        return Picture.bgr[(static_cast<std::size_t>(y) * Picture.width + x) * 3 + 1];
    });
}

// Canvas pixels are colour values with green in bits 8 to 15.
int NumberShown(TBitmap& Picture) {
    return ReadNumber(Picture.Width(), Picture.Height(),
                      [&](int x, int y) { return static_cast<int>(Picture.Canvas()->Pixels(x, y) >> 8 & 0xFF); });
}

}  // namespace testing_support

// The colour-bar check itself: it passes the bars as they should be, even
// through a JPEG's small errors, and fails the faults a camera path makes.

#include "colour_bars.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using colour_bars::Image;

// Calls f on each pixel's three bytes in place, in red, green, blue order.
void each_pixel(Image& image, const std::function<void(std::uint8_t*)>& f) {
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) f(&image.rgb[i]);
}

TEST(ColourBarCheck, PassesTheRightBarsAndFailsEachFault) {
    struct Case {
        const char* name;
        std::function<void(std::uint8_t*)> change;
        bool pass;
    };
    // jpeg_noise lowers a red of 191 to 185 and lifts a red of 0 to 5, both within tolerance 10,
    // so it must still pass.
    const Case cases[] = {
        {"right", [](std::uint8_t*) {}, true},
        {"jpeg_noise", [](std::uint8_t* p) { p[0] = static_cast<std::uint8_t>(p[0] ? p[0] - 6 : 5); }, true},
        {"red_blue_swapped", [](std::uint8_t* p) { std::swap(p[0], p[2]); }, false},
        // What limited-range video left unexpanded looks like.
        {"limited_range",
         [](std::uint8_t* p) {
             // 191 becomes 16+191*219/255 = 180 and 0 becomes 16, both off by more than 10, so the
             // check fails.
             for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(16 + p[c] * 219 / 255);
         },
         false},
        {"full_bars_not_75",
         [](std::uint8_t* p) {
             // A lit 255 is 64 above 191.
             for (int c = 0; c < 3; ++c)
                 if (p[c]) p[c] = 255;
         },
         false},
        {"grey", [](std::uint8_t* p) { p[0] = p[1] = p[2] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3); },
         false},
    };
    for (const Case& c : cases) {
        // At 640 wide each bar is 80 pixels, so the windows sit well inside the bars.
        Image image = colour_bars::ideal(640, 360);
        each_pixel(image, c.change);
        const colour_bars::Verdict v = colour_bars::check(image);
        // On a mismatch, the case's name and the bar report are printed.
        EXPECT_EQ(v.pass, c.pass) << c.name << "\n" << v.report;
    }
}

TEST(ColourBarCheck, FailsBarsInTheWrongOrder) {
    Image image = colour_bars::ideal(640, 360);
    Image mirrored = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c)
                mirrored.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + c] =
                    image.rgb[(static_cast<std::size_t>(y) * image.width + (image.width - 1 - x)) * 3 + c];
    // After mirroring, the first window reads black where white is wanted, so at least that bar
    // fails.
    EXPECT_FALSE(colour_bars::check(mirrored).pass);
}

}  // namespace

#pragma once
// Reads the eight 75 % colour bars a test-pattern camera shows (white,
// yellow, cyan, green, magenta, red, blue, black, left to right) off a
// photo, and says whether each is the colour it should be in full range:
// 191 for a lit channel, 0 for a dark one.

#include <cstdint>
#include <string>
#include <vector>

namespace colour_bars {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top first, red, green, blue
};

struct Verdict {
    bool pass = false;
    std::string report;  // each bar's measured colour and what was wanted
};

// The level of a lit channel and the largest difference taken as right.
inline constexpr int lit = 191;
inline constexpr int tolerance = 10;

// Measures the middle of each bar in the lower part of the picture (the
// camera writes text at the top).
Verdict check(const Image& image);

// A picture of the bars as they should come out, for the checks' own tests.
Image ideal(int width, int height);

// Reads a JPEG file; throws std::runtime_error when it cannot.
Image read_jpeg(const std::string& path);

}  // namespace colour_bars

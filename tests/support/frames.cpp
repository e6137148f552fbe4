/*
 * Builds test frames of packed BGR bytes, reads one pixel back as a colour value, and compares a
 * frame stored in padded rows with a packed picture byte by byte, describing the first difference
 * it finds.
 */
#include "support/frames.h"

#include <cstddef>
#include <string>

namespace testing_support {

host::Frame Pattern(int Width, int Height, int Seed) {
    host::Frame f{Width, Height, {}};
    f.bgr.resize(static_cast<std::size_t>(Width) * Height * 3);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            std::uint8_t* p = f.bgr.data() + (static_cast<std::size_t>(y) * Width + x) * 3;
            // Each channel mixes x, y and Seed with its own weights and wraps modulo 256 in the
            // cast; at Seed 0, pixel (1, 2) gets blue 7, green 22 and red 107.
            p[0] = static_cast<std::uint8_t>(x * 7 + Seed);
            p[1] = static_cast<std::uint8_t>(y * 11 + Seed * 3);
            p[2] = static_cast<std::uint8_t>(x + y * 3 + 100 + Seed);
        }
    return f;
}

std::uint32_t PixelOf(const host::Frame& Frame, int X, int Y) {
    const std::uint8_t* p = Frame.bgr.data() + (static_cast<std::size_t>(Y) * Frame.width + X) * 3;
    // Bytes are stored blue, green, red, so red goes to the low byte and blue to bits 16 to 23:
    // blue 7, green 22, red 107 gives 0x07166B.
    return p[2] | (p[1] << 8) | (p[0] << 16);
}

std::string LayoutMismatch(const host::Frame& Frame, const host::Frame& Packed, std::size_t Stride) {
    const auto size = [](const host::Frame& f) { return std::to_string(f.width) + "x" + std::to_string(f.height); };
    if (Frame.width != Packed.width || Frame.height != Packed.height)
        return "a " + size(Frame) + " frame for a " + size(Packed) + " picture";
    const std::size_t row = static_cast<std::size_t>(Packed.width) * 3;
    const std::size_t rows = static_cast<std::size_t>(Packed.height);
    // The checks run from size to storage length to content, so the message names the first of
    // these that fails.
    if (Packed.bgr.size() != row * rows) return "the picture itself is not packed";
    if (Frame.bgr.size() != Stride * rows)
        return std::to_string(Frame.bgr.size()) + " bytes for " + std::to_string(rows) + " rows of " +
               std::to_string(Stride);
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t i = 0; i < Stride; ++i) {
            const std::uint8_t got = Frame.bgr[y * Stride + i];
            // Bytes past the packed row length inside each stride are padding and must be zero;
            // with width 3 and Stride 12, bytes 9 to 11 of every row are padding.
            const std::uint8_t want = i < row ? Packed.bgr[y * row + i] : 0;
            if (got != want)
                return std::string(i < row ? "pixel" : "padding") + " byte " + std::to_string(i) + " of row " +
                       std::to_string(y) + " is " + std::to_string(got) + ", not " + std::to_string(want);
        }
    return "";
}

}  // namespace testing_support

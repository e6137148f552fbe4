#include "support/frames.h"

#include <cstddef>

namespace testing_support {

host::Frame Pattern(int Width, int Height, int Seed) {
    host::Frame f{Width, Height, {}};
    f.bgr.resize(static_cast<std::size_t>(Width) * Height * 3);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            std::uint8_t* p = f.bgr.data() + (static_cast<std::size_t>(y) * Width + x) * 3;
            p[0] = static_cast<std::uint8_t>(x * 7 + Seed);
            p[1] = static_cast<std::uint8_t>(y * 11 + Seed * 3);
            p[2] = static_cast<std::uint8_t>(x + y * 3 + 100 + Seed);
        }
    return f;
}

std::uint32_t PixelOf(const host::Frame& Frame, int X, int Y) {
    const std::uint8_t* p = Frame.bgr.data() + (static_cast<std::size_t>(Y) * Frame.width + X) * 3;
    return p[2] | (p[1] << 8) | (p[0] << 16);
}

}  // namespace testing_support

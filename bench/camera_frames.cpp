/*
 * Builds benchmark frames from one linear congruential generator with a fixed seed, so every call
 * gives the same noise; CameraLikeFrame copies those rows into a 24-bit bitmap, and StillCamera
 * copies its picture only when the buffer's size differs.
 */
#include "camera_frames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace bench_support {

host::Frame CameraLikePicture(int Width, int Height) {
    host::Frame frame{Width, Height, std::vector<std::uint8_t>(static_cast<std::size_t>(Width) * Height * 3)};
    std::uint32_t seed = 12345;
    std::uint8_t* p = frame.bgr.data();
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // Rises from 20 at the top-left toward 148 at the bottom-right: at x = 0, y = Height /
            // 2 it is 20 + 45 = 65.
            const int base = 20 + 90 * y / Height + 40 * x / Width;
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                // The top five bits less 16 give noise from -16 to 15.
                const int noise = static_cast<int>(seed >> 27) - 16;
                *p++ = static_cast<std::uint8_t>(std::clamp(base + noise + 10 * c, 0, 255));
            }
        }
    return frame;
}

TBitmap CameraLikeFrame(int Width, int Height) {
    const host::Frame picture = CameraLikePicture(Width, Height);
    TBitmap frame(Width, Height, pf24bit);
    const std::size_t row_bytes = static_cast<std::size_t>(Width) * 3;
    for (int y = 0; y < Height; ++y) std::memcpy(frame.ScanLine(y), picture.bgr.data() + row_bytes * y, row_bytes);
    return frame;
}

bool StillCamera::grab(std::int64_t, host::Frame& out) {
    if (out.width != picture_.width || out.height != picture_.height) host::copy_picture(picture_, out);
    return true;
}

}  // namespace bench_support

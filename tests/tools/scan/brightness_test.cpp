// A frame's level from its plane of brightness samples: exactly the mean of
// every sample of the region, whatever its width (the vector sums' tails),
// its place in the row, the samples' depth and range, up to planes of
// bright 4K.

#include "tools/scan/brightness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Plane {
    std::vector<std::uint8_t> bytes;
    host::VideoDecoder::LumaPlane view;
};

// Rows a little longer than the width, as decoders pad them, filled with
// samples from `low` to `high`.
Plane RandomPlane(int width, int height, int bytes_per_sample, int low, int high, unsigned seed) {
    Plane p;
    const std::ptrdiff_t stride = (static_cast<std::ptrdiff_t>(width) * bytes_per_sample + 63) / 64 * 64 + 64;
    p.bytes.resize(static_cast<std::size_t>(stride) * height);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(low, high);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto v = static_cast<std::uint16_t>(sample(random));
            std::memcpy(p.bytes.data() + stride * y + static_cast<std::ptrdiff_t>(x) * bytes_per_sample, &v,
                        static_cast<std::size_t>(bytes_per_sample));
        }
    p.view.data = p.bytes.data();
    p.view.stride = stride;
    p.view.width = width;
    p.view.height = height;
    p.view.bytes_per_sample = bytes_per_sample;
    return p;
}

double MeanLevel(const Plane& p, const scan::Region& r) {
    double sum = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            std::uint16_t v = 0;
            std::memcpy(&v,
                        p.bytes.data() + p.view.stride * y + static_cast<std::ptrdiff_t>(x) * p.view.bytes_per_sample,
                        static_cast<std::size_t>(p.view.bytes_per_sample));
            sum += v;
        }
    const double mean = sum / (static_cast<double>(r.width) * r.height);
    return std::clamp(100.0 * (mean - p.view.black) / (p.view.white - p.view.black), 0.0, 100.0);
}

TEST(FrameLevel, IsTheMeanOfEverySampleOfTheRegion) {
    struct Case {
        int bytes_per_sample, black, white;
        scan::Region region;
    };
    const Case cases[] = {
        // 8 bits, video range: widths on either side of the 16- and
        // 32-byte loads and their pairs, and starts off any alignment.
        {1, 16, 235, {0, 0, 1, 3}},
        {1, 16, 235, {0, 0, 15, 3}},
        {1, 16, 235, {0, 0, 16, 3}},
        {1, 16, 235, {0, 0, 31, 3}},
        {1, 16, 235, {0, 0, 33, 3}},
        {1, 16, 235, {0, 0, 63, 3}},
        {1, 16, 235, {0, 0, 64, 3}},
        {1, 16, 235, {0, 0, 65, 3}},
        {1, 16, 235, {1, 0, 127, 5}},
        {1, 16, 235, {7, 2, 200, 9}},
        {1, 16, 235, {13, 1, 317, 4}},
        // 8 bits at full range, 10 bits at video range, 16 bits full.
        {1, 0, 255, {3, 3, 250, 6}},
        {2, 64, 940, {0, 0, 33, 4}},
        {2, 64, 940, {5, 1, 130, 7}},
        {2, 0, 65535, {2, 0, 97, 3}},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        const int high = c.bytes_per_sample == 1 ? 255 : (c.white == 940 ? 1023 : 65535);
        Plane p = RandomPlane(c.region.x + c.region.width + 3, c.region.y + c.region.height + 2, c.bytes_per_sample, 0,
                              high, seed++);
        p.view.black = c.black;
        p.view.white = c.white;
        EXPECT_NEAR(scan::luma_level(p.view, c.region), MeanLevel(p, c.region), 1e-9)
            << c.bytes_per_sample << " bytes, region " << c.region.x << "," << c.region.y << "," << c.region.width
            << "," << c.region.height;
    }
}

TEST(FrameLevel, ReachesBlackAndWhiteOnWholeFramesOfEitherDepth) {
    for (const int bytes : {1, 2}) {
        const int white = bytes == 1 ? 255 : 65535;
        const scan::Region whole{0, 0, 3840, 2160};
        Plane bright = RandomPlane(3840, 2160, bytes, white, white, 7);
        bright.view.black = 0;
        bright.view.white = white;
        EXPECT_DOUBLE_EQ(scan::luma_level(bright.view, whole), 100.0) << bytes << " bytes";
        // Below video black and above video white count as black and white.
        bright.view.black = 16, bright.view.white = 235;
        EXPECT_DOUBLE_EQ(scan::luma_level(bright.view, whole), 100.0) << bytes << " bytes";
        Plane dark = RandomPlane(3840, 2160, bytes, 0, 15, 8);
        dark.view.black = 16;
        dark.view.white = 235;
        EXPECT_DOUBLE_EQ(scan::luma_level(dark.view, whole), 0.0) << bytes << " bytes";
    }
}

}  // namespace

// A frame's level from its plane of brightness samples: exactly the mean of
// every sample of the region, whatever its width (the vector sums' tails),
// its place in the row, the samples' depth and range, up to planes of
// bright 4K; on a grid of rows (and of columns, from a BGR picture), exactly
// the mean of the samples the grid takes.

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

double MeanLevel(const Plane& p, const scan::Region& r, int row_step = 1) {
    double sum = 0;
    int rows = 0;
    for (int y = r.y; y < r.y + r.height; y += row_step, ++rows)
        for (int x = r.x; x < r.x + r.width; ++x) {
            std::uint16_t v = 0;
            std::memcpy(&v,
                        p.bytes.data() + p.view.stride * y + static_cast<std::ptrdiff_t>(x) * p.view.bytes_per_sample,
                        static_cast<std::size_t>(p.view.bytes_per_sample));
            sum += v;
        }
    const double mean = sum / (static_cast<double>(r.width) * rows);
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

TEST(FrameLevel, OnAGridOfRowsIsTheMeanOfTheRowsTaken) {
    struct Case {
        int bytes_per_sample, row_step;
        scan::Region region;
    };
    const Case cases[] = {
        // Heights that the step divides and that it does not, a region
        // shorter than one step, starts off the first row.
        {1, 4, {0, 0, 64, 8}}, {1, 4, {0, 0, 64, 9}},   {1, 4, {3, 2, 65, 11}}, {1, 4, {5, 7, 33, 3}},
        {1, 2, {1, 1, 31, 7}}, {1, 3, {0, 5, 100, 10}}, {2, 4, {2, 1, 33, 10}}, {2, 2, {0, 3, 17, 5}},
    };
    unsigned seed = 100;
    for (const Case& c : cases) {
        Plane p = RandomPlane(c.region.x + c.region.width + 5, c.region.y + c.region.height + 4, c.bytes_per_sample, 0,
                              c.bytes_per_sample == 1 ? 255 : 1023, seed++);
        p.view.black = c.bytes_per_sample == 1 ? 16 : 64;
        p.view.white = c.bytes_per_sample == 1 ? 235 : 940;
        EXPECT_NEAR(scan::luma_level(p.view, c.region, c.row_step), MeanLevel(p, c.region, c.row_step), 1e-9)
            << c.bytes_per_sample << " bytes, step " << c.row_step << ", region " << c.region.x << "," << c.region.y
            << "," << c.region.width << "," << c.region.height;
    }
    // Rows left out do not count: bright ones between the rows taken.
    Plane striped = RandomPlane(64, 16, 1, 16, 16, 1);
    striped.view.black = 16, striped.view.white = 235;
    for (int y = 0; y < 16; ++y)
        if (y % 4 != 0) std::memset(striped.bytes.data() + striped.view.stride * y, 235, 64);
    EXPECT_DOUBLE_EQ(scan::luma_level(striped.view, {0, 0, 64, 16}, 4), 0.0);
    EXPECT_DOUBLE_EQ(scan::luma_level(striped.view, {0, 1, 64, 15}, 4), 100.0);
}

TEST(FrameLevel, FromABgrPictureOnAGridIsTheMeanOfThePixelsTaken) {
    const int width = 37, height = 23;
    host::Frame f{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::uint8_t& b : f.bgr) b = static_cast<std::uint8_t>(byte(random));
    struct Case {
        int row_step, column_step;
        scan::Region region;
    };
    const Case cases[] = {
        {1, 1, {0, 0, width, height}}, {4, 1, {0, 0, width, height}}, {1, 4, {0, 0, width, height}},
        {4, 1, {3, 2, 30, 19}},        {1, 4, {5, 1, 31, 3}},         {3, 2, {1, 4, 9, 2}},
    };
    for (const Case& c : cases) {
        double sum = 0;
        int samples = 0;
        for (int y = c.region.y; y < c.region.y + c.region.height; y += c.row_step)
            for (int x = c.region.x; x < c.region.x + c.region.width; x += c.column_step, ++samples) {
                const std::uint8_t* p = f.bgr.data() + (static_cast<std::size_t>(y) * width + x) * 3;
                sum += (29.0 * p[0] + 150.0 * p[1] + 77.0 * p[2]) / 256.0;
            }
        EXPECT_NEAR(scan::bgr_level(f, c.region, c.row_step, c.column_step), 100.0 * sum / samples / 255.0, 1e-9)
            << "steps " << c.row_step << "," << c.column_step << ", region " << c.region.x << "," << c.region.y << ","
            << c.region.width << "," << c.region.height;
    }
}

TEST(FrameLevel, LinesTakenCountsTheFirstAndEveryStepAfter) {
    struct Case {
        int length, step, taken;
    };
    for (const Case& c : {Case{0, 4, 0}, Case{1, 4, 1}, Case{4, 4, 1}, Case{5, 4, 2}, Case{1080, 4, 270},
                          Case{1081, 4, 271}, Case{2160, 4, 540}, Case{7, 1, 7}})
        EXPECT_EQ(scan::lines_taken(c.length, c.step), c.taken) << c.length << " by " << c.step;
}

}  // namespace

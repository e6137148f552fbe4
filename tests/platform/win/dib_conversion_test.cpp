// Pictures converted into a palette depth take, for every pixel, the
// palette entry SetPixel would store for its colour: the conversion's
// cache of colours already looked up never gives another.

#include "platform/win/dib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Bytes from a fixed sequence: at 24 and 32 bits far more colours than the
// cache has room for, so that colours share its slots.
win::Dib NoisyDib(int width, int height, int bits_per_pixel, std::uint32_t seed) {
    win::Dib dib = win::Dib::Make(width, height, bits_per_pixel);
    std::uint32_t state = seed;
    for (std::uint8_t& byte : dib.bits) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    // Some colours again, far apart, so a hit in the cache is met too.
    for (std::size_t i = 0; i + 64 < dib.bits.size() / 2; i += 97) dib.bits[dib.bits.size() / 2 + i] = dib.bits[i];
    return dib;
}

struct ConversionCase {
    int from;
    int to;
};

class IntoAPalette : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(IntoAPalette, EveryPixelTakesTheEntrySetPixelWouldStore) {
    const ConversionCase c = GetParam();
    const win::Dib source = NoisyDib(157, 83, c.from, 7u + static_cast<std::uint32_t>(c.from));
    const win::Dib converted = win::ConvertDib(source, c.to);
    ASSERT_EQ(converted.bits_per_pixel, c.to);
    win::Dib one_by_one = converted;
    std::fill(one_by_one.bits.begin(), one_by_one.bits.end(), std::uint8_t{0});
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) win::SetDibPixel(one_by_one, x, y, win::GetDibPixel(source, x, y));
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            ASSERT_EQ(win::GetDibPixel(converted, x, y), win::GetDibPixel(one_by_one, x, y)) << x << "," << y;
    // Nothing else in the rows differs either.
    EXPECT_EQ(converted.bits, one_by_one.bits);
}

INSTANTIATE_TEST_SUITE_P(Depths, IntoAPalette,
                         ::testing::Values(ConversionCase{32, 8}, ConversionCase{24, 8}, ConversionCase{24, 4},
                                           ConversionCase{24, 1}, ConversionCase{16, 8}, ConversionCase{15, 4},
                                           ConversionCase{8, 4}, ConversionCase{8, 1}, ConversionCase{4, 8},
                                           ConversionCase{1, 8}),
                         [](const auto& param_info) {
                             return std::to_string(param_info.param.from) + "To" + std::to_string(param_info.param.to);
                         });

}  // namespace

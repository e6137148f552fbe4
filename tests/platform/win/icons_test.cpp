/*
 * Checks icon loading and drawing in the emulated Windows. PNG pictures are registered by name
 * with win::MapProgramResources, LoadIconA turns a name into an HICON, and GetIconImages,
 * GetIconImage and DrawIcon read and draw it. Test pictures are made by writing pixels to a
 * temporary PNG and reading its bytes back. Their colours record a picture's size or a pixel's
 * position, so a wrong choice, shift or blend shows up. The fixture keeps the PNG bytes in
 * pictures_, since resources are passed as spans over them.
 */
#include "platform/win/icons_calls.h"

#include "platform/host/png_writer.h"
#include "platform/win/machine.h"
#include "platform/win/icons.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bgra = std::array<std::uint8_t, 4>;
using Bytes = std::vector<std::uint8_t>;

// PNG bytes of a square picture, every pixel the colour `at` gives it.
template <typename ColourAt>
Bytes SquarePng(int size, ColourAt at) {
    // Four bytes per pixel in blue, green, red, alpha order, row after row; a 16-pixel square
    // takes 1024 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Bgra c = at(x, y);
            // Pixel (x, y) starts at byte (y * size + x) * 4.
            std::copy(c.begin(), c.end(), pixels.begin() + (static_cast<std::size_t>(y) * size + x) * 4);
        }
    // A random number in the name keeps two runs at the same time from sharing a file.
    const fs::path path = fs::temp_directory_path() /
                          ("fulgrenix-icon-" + std::to_string(std::random_device{}()) + ".png");
    host::write_png(path.string(), size, size, pixels.data(), static_cast<std::size_t>(size) * 4, 4, true);
    std::ifstream in(path, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Only the bytes are returned; the file is removed at once.
    fs::remove(path);
    return bytes;
}

Bytes SolidPng(int size, Bgra colour) {
    return SquarePng(size, [&](int, int) { return colour; });
}

class Icons : public testing::Test {
protected:
    // An icon whose pictures are 16, 32 and 48 pixels, each its own colour.
    HICON RegisterSizes() {
        // Registered out of size order (48, 16, 32), so a sorted result proves the sorting. The
        // blue byte of each picture equals its size.
        pictures_ = {SolidPng(48, {48, 0, 0, 255}), SolidPng(16, {16, 0, 0, 255}), SolidPng(32, {32, 0, 0, 255})};
        // The spans point into pictures_, a member that lives for the whole test.
        std::vector<std::span<const std::uint8_t>> spans(pictures_.begin(), pictures_.end());
        win::MapProgramResources({{"APPICON", spans}});
        return LoadIconA(nullptr, "APPICON");
    }
    HICON RegisterOne(Bytes png) {
        pictures_ = {std::move(png)};
        win::MapProgramResources({{"ONE", {pictures_[0]}}});
        return LoadIconA(nullptr, "ONE");
    }

    win::Machine machine_;
    std::vector<Bytes> pictures_;
};

// Lookup ignores case and returns the same handle for every spelling. SetLastError(0) first makes
// sure the error checked was set by this lookup, including for the empty name.
TEST_F(Icons, LoadingFindsTheNameWithoutCaseAndGivesOneHandle) {
    const HICON icon = RegisterSizes();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, "appicon"), icon);
    EXPECT_EQ(LoadIconA(nullptr, "AppIcon"), icon);
    for (const char* missing : {"MAINICON", "APPICON2", ""}) {
        SetLastError(0);
        EXPECT_EQ(LoadIconA(nullptr, missing), nullptr) << missing;
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND) << missing;
    }
    // A null name and an integer id both fail; the last error is not checked for them.
    EXPECT_EQ(LoadIconA(nullptr, nullptr), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, reinterpret_cast<LPCSTR>(1)), nullptr);  // an integer resource id
}

// Image i must be 16 * (i + 1) square: 16, 32, then 48. Its last row's first (blue) byte gives
// that size back, and row 0's alpha stays 255.
TEST_F(Icons, ImagesAreDecodedSmallestFirstAt32Bits) {
    const HICON icon = RegisterSizes();
    const std::vector<win::Dib>* images = win::GetIconImages(icon);
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(images->size(), 3u);
    for (std::size_t i = 0; i < images->size(); ++i) {
        const win::Dib& image = (*images)[i];
        EXPECT_EQ(image.width, 16 * static_cast<int>(i + 1));
        EXPECT_EQ(image.height, image.width);
        EXPECT_EQ(image.bits_per_pixel, 32);
        EXPECT_EQ(image.Row(image.height - 1)[0], image.width);  // the blue byte marks the size
        EXPECT_EQ(image.Row(0)[3], 255);
    }
}

// An exact size is used as is. Otherwise the nearest larger size is taken (8 gives 16, 17 and 24
// give 32, 33 gives 48). Past the largest, the largest is used (64 gives 48). A null or unknown
// handle gives no image.
TEST_F(Icons, ImageChosenIsTheExactSizeElseNearestLargerElseLargest) {
    const HICON icon = RegisterSizes();
    const std::vector<std::pair<int, int>> asked_given = {{16, 16}, {32, 32}, {48, 48}, {8, 16},
                                                          {17, 32}, {24, 32}, {33, 48}, {64, 48}};
    for (const auto& [asked, given] : asked_given) {
        const win::Dib* image = win::GetIconImage(icon, asked);
        ASSERT_NE(image, nullptr) << asked;
        EXPECT_EQ(image->width, given) << asked;
    }
    EXPECT_EQ(win::GetIconImage(nullptr, 32), nullptr);
    EXPECT_EQ(win::GetIconImage(reinterpret_cast<HICON>(0x1234), 32), nullptr);
}

// A PNG cut in half and bytes that are not a PNG are dropped from the icon. When none of its
// pictures decode, the name does not load at all.
TEST_F(Icons, PicturesThatDoNotDecodeAreLeftOut) {
    const Bytes good = SolidPng(16, {1, 2, 3, 255});
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const Bytes junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    win::MapProgramResources({{"MIXED", {good, cut, junk}}});
    const HICON mixed = LoadIconA(nullptr, "MIXED");
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(win::GetIconImages(mixed)->size(), 1u);
    win::MapProgramResources({{"BROKEN", {cut, junk}}});
    EXPECT_EQ(LoadIconA(nullptr, "BROKEN"), nullptr);
}

// The fields are the bits per pixel of the target, the alpha of the solid icon, and the target's
// colour before and after drawing.
struct BlendCase {
    const char* name;
    int bits_per_pixel;
    std::uint8_t alpha;
    Bgra under;
    Bgra expected;  // the fourth byte is what a 32-bit target holds after
};

class IconBlending : public Icons, public testing::WithParamInterface<BlendCase> {};

// The icon is blue 200, green 100, red 0, drawn at its own size of 4 so no scaling takes part. The
// expected values match colour * a / 255 + under * (255 - a) / 255, rounded down. For example,
// half over white gives blue (25600 + 32385) / 255 = 227 and red 32385 / 255 = 127.
TEST_P(IconBlending, TargetTakesTheIconColourByItsAlpha) {
    const BlendCase& c = GetParam();
    const HICON icon = RegisterOne(SolidPng(4, {200, 100, 0, c.alpha}));
    win::Dib target = win::Dib::Make(4, 4, c.bits_per_pixel);
    // 3 bytes for a 24-bit target and 4 for a 32-bit one. Only those bytes are filled and
    // compared, so the 32-bit case checks that its fourth byte keeps 7.
    const int bytes = c.bits_per_pixel / 8;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) std::copy(c.under.begin(), c.under.begin() + bytes, target.Row(y) + x * bytes);
    win::DrawIcon(target, 0, 0, icon, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int b = 0; b < bytes; ++b)
                ASSERT_EQ(target.Row(y)[x * bytes + b], c.expected[b]) << x << "," << y << " byte " << b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IconBlending,
    testing::Values(BlendCase{"HalfOverWhite24", 24, 128, {255, 255, 255, 0}, {227, 177, 127, 0}},
                    BlendCase{"HalfOverWhite32KeepsFourthByte", 32, 128, {255, 255, 255, 7}, {227, 177, 127, 7}},
                    BlendCase{"OpaqueCovers", 24, 255, {9, 9, 9, 0}, {200, 100, 0, 0}},
                    BlendCase{"TransparentLeavesTarget", 32, 0, {9, 8, 7, 6}, {9, 8, 7, 6}},
                    BlendCase{"HalfOverBlack", 24, 128, {0, 0, 0, 0}, {100, 50, 0, 0}}),
    [](const testing::TestParamInfo<BlendCase>& p) { return std::string(p.param.name); });

// Icon pixel (x, y) is blue x * 16, green y * 16, red 255. The target is 9 x 9, and red 0 is
// expected wherever the icon does not reach. (-3, -2) and (5, 6) clip it, (-8, 0) and (9, 9) leave
// it wholly outside, and (2, 1) fits inside.
TEST_F(Icons, DrawingIsClippedToTheTarget) {
    // Each icon pixel carries its own position, so shifted or wrapped
    // drawing shows.
    const HICON icon = RegisterOne(SquarePng(8, [](int x, int y) {
        return Bgra{static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 255, 255};
    }));
    for (const auto& [ox, oy] : std::vector<std::pair<int, int>>{{-3, -2}, {5, 6}, {-8, 0}, {9, 9}, {2, 1}}) {
        win::Dib target = win::Dib::Make(9, 9, 24);
        win::DrawIcon(target, ox, oy, icon, 8);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                const std::uint8_t* p = target.Row(y) + 3 * x;
                // Maps a target pixel to the icon pixel drawn there: with ox = -3, target x 0
                // shows icon x 3, blue 48.
                const int ix = x - ox, iy = y - oy;
                const bool covered = ix >= 0 && iy >= 0 && ix < 8 && iy < 8;
                ASSERT_EQ(p[2], covered ? 255 : 0) << ox << "," << oy << " at " << x << "," << y;
                if (covered) {
                    ASSERT_EQ(p[0], ix * 16);
                    ASSERT_EQ(p[1], iy * 16);
                }
            }
    }
}

// Going from 8 to 4 pixels, each target pixel takes in 2 x 2 icon pixels, two opaque red and two
// transparent.
TEST_F(Icons, OnlyALargerPictureIsAveragedDownToTheSizeAsked) {
    // Opaque red and transparent black columns: at half size every pixel
    // is full red at half alpha (the transparent pixels lend no black).
    const HICON icon = RegisterOne(SquarePng(8, [](int x, int) {
        return x % 2 == 0 ? Bgra{0, 0, 255, 255} : Bgra{0, 0, 0, 0};
    }));
    win::Dib target = win::Dib::Make(4, 4, 24);
    // A white target makes half alpha show as 127 in blue and green while red stays 255.
    std::fill(target.bits.begin(), target.bits.end(), 255);
    win::DrawIcon(target, 0, 0, icon, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* p = target.Row(y) + 3 * x;
            EXPECT_EQ(p[2], 255) << x << "," << y;
            EXPECT_EQ(p[1], 127) << x << "," << y;
            EXPECT_EQ(p[0], 127) << x << "," << y;
        }
}

}  // namespace

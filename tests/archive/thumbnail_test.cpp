#include "archive/thumbnail.h"

#include "support/program_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct ThumbnailCase {
    int width;
    int height;
    TPixelFormat format;
};

// A frame whose every pixel differs from its neighbours, so a pixel taken
// from the wrong place shows.
TBitmap PatternFrame(const ThumbnailCase& c) {
    TBitmap frame(c.width, c.height, c.format);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            frame.Canvas()->SetPixels(x, y,
                                      static_cast<TColor>((x * 37 + y * 11) % 256 | ((x * 5 + y * 71) % 256) << 8 |
                                                          ((x ^ y) * 13 % 256) << 16));
    return frame;
}

class ThumbnailPixels : public ::testing::TestWithParam<ThumbnailCase> {};

// Each thumbnail pixel is the frame pixel its top-left corner falls on,
// whatever the two sizes and the frame's depth.
TEST_P(ThumbnailPixels, EachPixelIsTheFramePixelUnderItsTopLeftCorner) {
    testing_support::ProgramSession session;
    TImage* image2 = session.Form().Image2;
    const int w = image2->Width(), h = image2->Height();
    ASSERT_TRUE(image2->Stretch());
    const ThumbnailCase c = GetParam();
    TPicture picture;
    picture.SetBitmap(std::make_unique<TBitmap>(PatternFrame(c)));
    TBitmap& frame = *picture.Graphic();

    ShowThumbnail(image2, picture);
    TBitmap* thumb = image2->Picture()->Graphic();
    ASSERT_NE(thumb, nullptr);
    ASSERT_EQ(thumb->Width(), w);
    ASSERT_EQ(thumb->Height(), h);
    EXPECT_EQ(thumb->PixelFormat(), pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * c.width / w);
            const int sy = static_cast<int>(static_cast<long long>(y) * c.height / h);
            ASSERT_EQ(thumb->Canvas()->Pixels(x, y), frame.Canvas()->Pixels(sx, sy)) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThumbnailPixels,
                         ::testing::Values(ThumbnailCase{641, 479, pf24bit}, ThumbnailCase{643, 481, pf32bit},
                                           ThumbnailCase{83, 61, pf16bit}, ThumbnailCase{30, 17, pf8bit},
                                           ThumbnailCase{80, 60, pf24bit}, ThumbnailCase{1, 1, pf24bit}));

}  // namespace

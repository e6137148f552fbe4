/*
 * Tests the brightness measure, which sums the red byte of a fixed number of sampled pixels and
 * writes a short form of that sum to a label. Uniform frames are shown in the session's Image1 so
 * that MeasureBrightness gives exact sums. The seeded variant is then run on patterned frames to
 * check where samples may land: only inside the top-left 320 x 240 window, up to its last row and
 * column, and evenly over a smaller frame. The last test checks that successive ticks draw
 * different pixels.
 */
#include "detection/brightness.h"

#include "support/program_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::ProgramSession;
using testing_support::SolidFrame;

// RedOf keeps only the low byte, so 0x00FFFF7F gives 0x7F = 127 whatever the higher bytes hold.
TEST(RedOf, IsTheLowestByte) {
    EXPECT_EQ(RedOf(0x00000000), 0);
    EXPECT_EQ(RedOf(0x00FFFF7F), 127);
    EXPECT_EQ(RedOf(0xFFFFFFFF), 255);
}

// Every sample adds the red byte, so a uniform frame gives red times 2001 (255 x 2001 = 510255,
// 128 x 2001 = 256128). In these cases the label is the sum divided by 1000 with the remainder
// dropped, and a 0 x 0 frame gives 0.
TEST(MeasureBrightness, UniformFramesGiveExactSumsAndTheShortForm) {
    struct Case {
        const char* name;
        int width, height;
        TColor colour;
        int sum;
        const char* label;
    };
    const std::vector<Case> cases = {
        {"all black", 320, 240, clBlack, 0, "0"},
        {"red 255, green and blue 0", 320, 240, clRed, 510255, "510"},
        {"red 255 with green and blue", 640, 480, 0x7F33FF, 510255, "510"},
        {"red 128", 320, 240, 0x000080, 256128, "256"},
        {"pure blue", 320, 240, clBlue, 0, "0"},
        {"pure green", 320, 240, clLime, 0, "0"},
        // A small frame is measured only over the pixels it has.
        {"small black frame", 160, 120, clBlack, 0, "0"},
        {"small red frame", 160, 120, clRed, 510255, "510"},
        {"one red pixel", 1, 1, clRed, 510255, "510"},
        {"narrow and tall", 10, 1000, 0x000080, 256128, "256"},
        {"no pixels", 0, 0, clRed, 0, "0"},
    };
    ProgramSession session;
    TForm26& form = session.Form();
    for (const Case& c : cases) {
        // Each case replaces the bitmap in Image1 before measuring, since MeasureBrightness reads
        // from that control.
        form.Image1->Picture()->SetBitmap(std::make_unique<TBitmap>(SolidFrame(c.width, c.height, c.colour)));
        EXPECT_EQ(MeasureBrightness(form.Image1, form.Label4), c.sum) << c.name;
        EXPECT_EQ(form.Label4->Caption(), c.label) << c.name;
    }
}

// A frame that is bright only where `lit` says, black elsewhere.
TBitmap Pattern(int width, int height, bool (*lit)(int x, int y)) {
    // The frame starts black, so each sample adds either 0 or 255.
    TBitmap frame = SolidFrame(width, height, clBlack);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (lit(x, y)) frame.Canvas()->SetPixels(x, y, clRed);
    return frame;
}

TEST(MeasureBrightness, SamplesStayInsideTheLiveViewWindow) {
    // Everything outside the top-left 320 x 240 is bright: it must never count.
    TBitmap frame = Pattern(640, 480, [](int x, int y) { return x >= 320 || y >= 240; });
    // Any sample landing in the lit outside area would make the sum nonzero for that seed.
    for (std::uint64_t seed = 0; seed < 50; ++seed) EXPECT_EQ(MeasureBrightnessSeeded(frame, seed), 0) << seed;
}

TEST(MeasureBrightness, LastColumnAndLastRowOfTheWindowAreReached) {
    TBitmap column = Pattern(640, 480, [](int x, int) { return x == 319; });
    TBitmap row = Pattern(640, 480, [](int, int y) { return y == 239; });
    int column_hits = 0, row_hits = 0;
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        // Dividing by 255 turns a sum into the number of samples that hit the lit line. The
        // expected totals are 2001 / 320 x 50 ≈ 313 and 2001 / 240 x 50 ≈ 417.
        column_hits += MeasureBrightnessSeeded(column, seed) / 255;
        row_hits += MeasureBrightnessSeeded(row, seed) / 255;
    }
    // 50 x 2001 draws hit one column of 320 about 313 times, one row of 240 about 417.
    EXPECT_GT(column_hits, 200);
    EXPECT_LT(column_hits, 450);
    EXPECT_GT(row_hits, 280);
    EXPECT_LT(row_hits, 580);
}

TEST(MeasureBrightness, SmallFrameIsSampledEvenlyOverWhatItCovers) {
    // Left half of a 160 x 120 frame lit: about half of the samples count.
    TBitmap frame = Pattern(160, 120, [](int x, int) { return x < 80; });
    long long total = 0;
    for (std::uint64_t seed = 0; seed < 20; ++seed) total += MeasureBrightnessSeeded(frame, seed);
    // The lit share is the total over 20 seeds x SampleCount x 255. Lighting half of the 160
    // columns should give 0.5.
    const double lit_share = static_cast<double>(total) / (20.0 * SampleCount * 255);
    EXPECT_NEAR(lit_share, 0.5, 0.03);
}

TEST(MeasureBrightness, EachTickDrawsFreshPixels) {
    ProgramSession session;
    TForm26& form = session.Form();
    TBitmap frame = Pattern(320, 240, [](int x, int y) { return (x * 7 + y * 13) % 3 == 0; });
    form.Image1->Picture()->SetBitmap(std::make_unique<TBitmap>(frame));
    std::vector<int> sums;
    for (int i = 0; i < 5; ++i) {
        sums.push_back(MeasureBrightness(form.Image1, form.Label4));
        // Advancing one 41 ms tick between measures means each call takes the next set of draws.
        // With about a third of the pixels lit, identical sums across all five would mean repeated
        // samples.
        session.RunFor(41);
    }
    std::sort(sums.begin(), sums.end());
    EXPECT_NE(sums.front(), sums.back()) << "the same pixels were drawn every time";
}

}  // namespace

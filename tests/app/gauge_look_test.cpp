// The light gauge's look: a black box, a sky-blue bar rising from the
// bottom, and the percentage combined by exclusive-or.

#include "support/program_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using testing_support::ProgramSession;

constexpr COLORREF kSkyBlue = 0xF0CAA6;
constexpr COLORREF kTextOverBar = 0x0F3559;

struct GaugeCase {
    int percent;
    int bar_rows;
};

class GaugeLook : public ::testing::TestWithParam<GaugeCase> {};

TEST_P(GaugeLook, BarFrameAndText) {
    ProgramSession session;
    TGauge* gauge = session.Form().Gauge1;
    gauge->SetMaxValue(100);
    gauge->SetProgress(GetParam().percent);
    const int w = gauge->Width(), h = gauge->Height();
    // The one-pixel frame stays black.
    for (int x = 0; x < w; ++x) {
        ASSERT_EQ(session.Pixel(gauge, x, 0), 0u);
        ASSERT_EQ(session.Pixel(gauge, x, h - 1), 0u);
    }
    for (int y = 0; y < h; ++y) {
        ASSERT_EQ(session.Pixel(gauge, 0, y), 0u);
        ASSERT_EQ(session.Pixel(gauge, w - 1, y), 0u);
    }
    // Column 2 has no text: it shows the bar alone.
    int rows = 0;
    for (int y = 1; y < h - 1; ++y) rows += session.Pixel(gauge, 2, y) == kSkyBlue;
    EXPECT_EQ(rows, GetParam().bar_rows);
    // Above the bar only black and white; on it only sky blue and the
    // text's inverse.
    const int bar_top = h - 1 - rows;
    std::set<COLORREF> above, on;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) (y < bar_top ? above : on).insert(session.Pixel(gauge, x, y));
    for (COLORREF c : above) EXPECT_TRUE(c == 0x000000 || c == 0xFFFFFF) << std::hex << c;
    for (COLORREF c : on) EXPECT_TRUE(c == kSkyBlue || c == kTextOverBar) << std::hex << c;
    EXPECT_TRUE(above.count(0xFFFFFF) || on.count(kTextOverBar)) << "the text shows";
}

INSTANTIATE_TEST_SUITE_P(Percentages, GaugeLook,
                         ::testing::Values(GaugeCase{0, 0}, GaugeCase{50, 44}, GaugeCase{98, 86}, GaugeCase{99, 87},
                                           GaugeCase{100, 87}),
                         [](const auto& c) { return "At" + std::to_string(c.param.percent) + "Percent"; });

TEST(GaugeText, ADigitCrossingTheBarsTopEdgeShowsBothColours) {
    ProgramSession session;
    TGauge* gauge = session.Form().Gauge1;
    gauge->SetMaxValue(100);
    gauge->SetProgress(50);
    const int bar_top = 88 - 44;
    bool white_above = false, inverse_below = false;
    for (int x = 1; x < 72; ++x) {
        for (int y = bar_top - 4; y < bar_top; ++y) white_above |= session.Pixel(gauge, x, y) == 0xFFFFFF;
        for (int y = bar_top; y < bar_top + 4; ++y) inverse_below |= session.Pixel(gauge, x, y) == kTextOverBar;
    }
    EXPECT_TRUE(white_above);
    EXPECT_TRUE(inverse_below);
}

TEST(GaugeText, IsCentredByTheInnerSizeAndTheFontsMeasure) {
    ProgramSession session;
    TGauge* gauge = session.Form().Gauge1;
    // Where the text's ink lies at 0%: within the box the rule gives.
    const win::Font& font = gauge->EffectiveFont().Handle();
    const int x0 = (72 - font.TextWidth("0%")) / 2, y0 = (88 - font.Height()) / 2;
    for (int y = 1; y < 88; ++y)
        for (int x = 1; x < 72; ++x) {
            const bool inside = x >= x0 && x < x0 + font.TextWidth("0%") && y >= y0 && y < y0 + font.Height();
            if (!inside) {
                ASSERT_EQ(session.Pixel(gauge, x, y), 0u) << x << "," << y;
            }
        }
}

}  // namespace

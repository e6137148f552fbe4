#include "app/program_icon.h"
#include "platform/vcl/Graphics.h"
#include "support/program_fixture.h"

#include <gtest/gtest.h>

namespace {

// The about window's icon picture, drawn once more with the canvas cut to
// its left half: that half is the picture, the rest the face it lies on.
TEST(CanvasIcon, IsBlendedOnlyInsideTheClip) {
    testing_support::ProgramSession session;
    TBitmap whole = ProgramIconPicture(32);
    TBitmap half(32, 32, pf24bit);
    half.Canvas()->Brush.Color = clBtnFace;
    half.Canvas()->FillRect(Rect(0, 0, 32, 32));
    int changes = 0;
    half.OnChange = [&](const TRect*) { ++changes; };
    TIcon icon;
    icon.SetHandle(ProgramIcon());
    icon.SetSize(32, 32);
    half.Canvas()->SetClip(Rect(0, 0, 16, 32));
    half.Canvas()->Draw(0, 0, icon);
    EXPECT_EQ(changes, 1);
    bool icon_shows = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const TColor expected = x < 16 ? whole.Canvas()->Pixels(x, y) : ColorToRGB(clBtnFace);
            ASSERT_EQ(half.Canvas()->Pixels(x, y), expected) << x << "," << y;
            icon_shows = icon_shows || expected != ColorToRGB(clBtnFace);
        }
    EXPECT_TRUE(icon_shows) << "the icon left its half untouched";
}

}  // namespace
